// The namespace an operation element is bound to, and the handler that the
// shared operation names are routed to.
#include <gtest/gtest.h>

#include <string>

#include "cgi/operations.h"
#include "cgi/routing.h"
#include "services/device/device.h"
#include "services/events/events.h"
#include "services/imaging/imaging.h"
#include "services/ptz/ptz.h"

namespace {

constexpr const char kImg10[] = "http://www.onvif.org/ver10/imaging/wsdl";
constexpr const char kImg20[] = "http://www.onvif.org/ver20/imaging/wsdl";
constexpr const char kPtz20[] = "http://www.onvif.org/ver20/ptz/wsdl";

TEST(Routing, ElementNamespace) {
  struct Case {
    std::string text;
    const char* name;
    std::string expected;
  } cases[] = {
      // Prefix declared on the envelope, on the element itself, or rebound
      // on an inner element.
      {"<s:Envelope xmlns:s=\"x\" xmlns:timg=\"" + std::string(kImg10) + "\"><s:Body><timg:Stop></timg:Stop></s:Body>",
       "Stop", kImg10},
      {"<s:Body><timg:GetStatus xmlns:timg='" + std::string(kImg20) + "'><timg:VideoSourceToken>v</timg:VideoSourceToken>",
       "GetStatus", kImg20},
      {"<e xmlns:t=\"outer\"><b xmlns:t=\"inner\"><t:Stop>", "Stop", "inner"},
      // Default namespace on the element or on an enclosing element.
      {"<s:Body><Stop xmlns=\"" + std::string(kPtz20) + "\"><ProfileToken>p</ProfileToken></Stop>", "Stop", kPtz20},
      {"<s:Body xmlns=\"" + std::string(kImg20) + "\"><GetStatus><VideoSourceToken>v</VideoSourceToken>", "GetStatus",
       kImg20},
      // Blanks around '=' and a self-closing element without a blank.
      {"<b xmlns:tev = \"ev\"><tev:SetSynchronizationPoint/></b>", "SetSynchronizationPoint", "ev"},
      // Declarations of siblings that are closed before the element, or
      // self-closing, do not reach it.
      {"<e xmlns=\"env\"><h><a xmlns=\"" + std::string(kImg20) + "\">t</a><c xmlns=\"" + std::string(kImg20) +
           "\"/></h><b><Stop>",
       "Stop", "env"},
      {"<e><h xmlns:timg=\"" + std::string(kImg20) + "\"></h><b xmlns:timg=\"ptz\"><timg:Stop>", "Stop", "ptz"},
      // A declaration whose name only ends in the prefix is not it.
      {"<e xmlns:xtimg=\"" + std::string(kImg20) + "\"><timg:Stop>", "Stop", ""},
      // Not found: no declaration, no element, or only a closing tag.
      {"<e><x:Stop>", "Stop", ""},
      {"<e>Stop</e>", "Stop", ""},
      {"</tptz:Stop>", "Stop", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cgi::elementnamespace(c.text, c.name), c.expected) << c.text;
}

// The handler that a request text (also the pair's value) is routed to.
cgi::Handler routed(const std::string& text) {
  const cgi::Selection s = cgi::selectoperation(text, text);
  return s.op == nullptr ? nullptr : cgi::routedhandler(*s.op, s.ns, cgi::Form::standard);
}

TEST(Routing, SharedNamesGoToTheNamedService) {
  const std::string img = std::string("<e xmlns:timg=\"") + kImg20 + "\" xmlns:tptz=\"http://www.onvif.org/ver10/ptz/wsdl\">";
  EXPECT_EQ(routed(img + "<timg:Stop>"), &imaging::Stop);
  EXPECT_EQ(routed(img + "<timg:GetStatus>"), &imaging::GetStatus);
  EXPECT_EQ(routed(img + "<tptz:Stop>"), &ptz::Stop);
  EXPECT_EQ(routed(img + "<tptz:GetStatus>"), &ptz::GetStatus);
  EXPECT_EQ(routed(std::string("opGetStatus")), &ptz::GetStatus);
  EXPECT_EQ(routed("<SetSynchronizationPoint xmlns=\"http://www.onvif.org/ver10/events/wsdl\"/>"),
            &events::SetSynchronizationPoint);
  EXPECT_EQ(routed("<SetSynchronizationPoint xmlns=\"http://www.onvif.org/ver10/media/wsdl\"/>"),
            cgi::operations()[112].handler);
  // GetServiceCapabilities: the entry answers for the device service, each
  // other service's namespace chooses its own.
  struct Service {
    const char* ns;
    cgi::Handler handler;
  } services[] = {
      {"http://www.onvif.org/ver10/device/wsdl", &device::GetServiceCapabilities},
      {"http://www.onvif.org/ver10/media/wsdl", &device::GetMediaServiceCapabilities},
      {"http://www.onvif.org/ver20/ptz/wsdl", &device::GetPTZServiceCapabilities},
      {"http://www.onvif.org/ver20/imaging/wsdl", &device::GetImagingServiceCapabilities},
      {"http://www.onvif.org/ver10/events/wsdl", &device::GetEventServiceCapabilities},
      {"urn:other", &device::GetServiceCapabilities},
  };
  for (const Service& s : services)
    EXPECT_EQ(routed(std::string("<GetServiceCapabilities xmlns=\"") + s.ns + "\"/>"),
              s.handler)
        << s.ns;
  // Other entries are never rerouted, whatever namespace they are bound to.
  EXPECT_EQ(routed(img + "<timg:Move>"), &imaging::Move);
  EXPECT_EQ(routed(img + "<timg:AbsoluteMove>"), &ptz::AbsoluteMove);
}

}  // namespace
