// The response storage holds every capabilities, network and system document
// whole when every received field is at its largest.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/device.h"
#include "tests/support/maxrecord.h"

namespace {

using records::RecordOf;

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

const std::string kSoapEnd = "</soap:Body></soap:Envelope>";

TEST(DeviceBounds, FullRecordsFitWhole) {
  struct Case {
    const char* body;
    std::uint32_t command;
    const records::RecordInfo* record;
    std::string end;
  } cases[] = {
      {"<GetCapabilities/>", 18, &RecordOf<ONVIF_CAPABILITIES_S>::info,
       "</tds:Capabilities></tds:GetCapabilitiesResponse>" + kSoapEnd + "\r\n"},
      {"<GetDeviceInformation/>", 40, &RecordOf<ONVIF_DEVICE_INFORMATION_S>::info,
       "</tds:GetDeviceInformationResponse>" + kSoapEnd + "\r\n"},
      {"<GetHostname/>", 20, &RecordOf<ONVIF_HOSTNAME_S>::info, "</tds:GetHostnameResponse>" + kSoapEnd + "\r\n"},
      {"<GetDNS/>", 22, &RecordOf<ONVIF_DNS_S>::info, "</tds:GetDNSResponse>" + kSoapEnd + "\r\n"},
      {"<GetNTP/>", 24, &RecordOf<ONVIF_NTP_S>::info, "</tds:GetNTPResponse>" + kSoapEnd + "\r\n"},
      {"<GetDynamicDNS/>", 26, &RecordOf<ONVIF_DYNAMICDNS_S>::info, "</tds:GetDynamicDNSResponse>" + kSoapEnd + "\r\n"},
      {"<GetNetworkInterfaces/>", 28, &RecordOf<ONVIF_NETWORK_INTERFACE_S>::info,
       "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>" + kSoapEnd + "\r\n"},
      {"<GetNetworkProtocols/>", 30, &RecordOf<ONVIF_NETWORK_PROTOCOL_S>::info,
       "</tds:GetNetworkProtocolsResponse>" + kSoapEnd + "\r\n"},
      {"<GetNetworkDefaultGateway/>", 32, &RecordOf<ONVIF_NETWORK_GATEWAY_S>::info,
       "</tds:GetNetworkDefaultGatewayResponse>" + kSoapEnd + "\r\n"},
      {"<GetZeroConfiguration/>", 34, &RecordOf<ONVIF_ZERO_CONFIGURATION_S>::info,
       "</tds:GetZeroConfigurationResponse>" + kSoapEnd + "\r\n"},
      {"<GetIPAddressFilter/>", 36, &RecordOf<ONVIF_IPADDRESS_FILTER_S>::info,
       "</tds:GetIPAddressFilterResponse>" + kSoapEnd + "\r\n"},
      {"<GetSystemDateAndTime/>", 44, &RecordOf<ONVIF_DATE_TIME_S>::info,
       "</tds:GetSystemDateAndTimeResponse>" + kSoapEnd + "\r\n"},
      {"<GetSystemBackup/>", 41, &RecordOf<ONVIF_SYSTEM_BACKUP_S>::info,
       "</tds:GetSystemBackupResponse>" + kSoapEnd + "\r\n"},
      {"<GetSystemSupportInformation/>", 49, &RecordOf<ONVIF_SUPPORT_INFORMATION_S>::info,
       "</tds:GetSystemSupportInformationResponse>" + kSoapEnd},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run = testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}});
    ASSERT_EQ(run.error, "");
    ASSERT_GE(run.response.size(), c.end.size()) << c.body;
    EXPECT_EQ(run.response.substr(run.response.size() - c.end.size()), c.end) << c.body;
    EXPECT_LT(run.response.size(), cgi::kResponseSize - 1) << c.body;
  }
}

// The standard form's documents fit whole too, the flags given as xs:boolean
// whatever byte the daemon sends.
TEST(DeviceBounds, StandardFormFitsWhole) {
  const auto caps = &RecordOf<ONVIF_CAPABILITIES_S>::info;
  struct Case {
    const char* body;
    std::uint32_t command;
    const records::RecordInfo* record;
    std::string end;
  } cases[] = {
      {"<GetCapabilities/>", 18, caps, "</tds:Capabilities></tds:GetCapabilitiesResponse>" + kSoapEnd + "\r\n"},
      {"<GetServices><IncludeCapability>true</IncludeCapability></GetServices>", 18, caps,
       "</tds:Service></tds:GetServicesResponse>" + kSoapEnd + "\r\n"},
      {"<GetServiceCapabilities/>", 18, caps, "</tds:GetServiceCapabilitiesResponse>" + kSoapEnd + "\r\n"},
      {"<GetHostname/>", 20, &RecordOf<ONVIF_HOSTNAME_S>::info, "</tds:GetHostnameResponse>" + kSoapEnd + "\r\n"},
      {"<GetDNS/>", 22, &RecordOf<ONVIF_DNS_S>::info, "</tds:GetDNSResponse>" + kSoapEnd + "\r\n"},
      {"<GetNTP/>", 24, &RecordOf<ONVIF_NTP_S>::info, "</tds:GetNTPResponse>" + kSoapEnd + "\r\n"},
      {"<GetDynamicDNS/>", 26, &RecordOf<ONVIF_DYNAMICDNS_S>::info, "</tds:GetDynamicDNSResponse>" + kSoapEnd + "\r\n"},
      {"<GetNetworkInterfaces/>", 28, &RecordOf<ONVIF_NETWORK_INTERFACE_S>::info,
       "</tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>" + kSoapEnd + "\r\n"},
      {"<GetNetworkProtocols/>", 30, &RecordOf<ONVIF_NETWORK_PROTOCOL_S>::info,
       "</tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>" + kSoapEnd + "\r\n"},
      {"<GetZeroConfiguration/>", 34, &RecordOf<ONVIF_ZERO_CONFIGURATION_S>::info,
       "</tds:GetZeroConfigurationResponse>" + kSoapEnd + "\r\n"},
      {"<GetIPAddressFilter/>", 36, &RecordOf<ONVIF_IPADDRESS_FILTER_S>::info,
       "</tds:GetIPAddressFilterResponse>" + kSoapEnd + "\r\n"},
      {"<GetSystemDateAndTime/>", 44, &RecordOf<ONVIF_DATE_TIME_S>::info,
       "</tds:GetSystemDateAndTimeResponse>" + kSoapEnd + "\r\n"},
      {"<GetSystemSupportInformation/>", 49, &RecordOf<ONVIF_SUPPORT_INFORMATION_S>::info,
       "</tds:SupportInformation></tds:GetSystemSupportInformationResponse>" + kSoapEnd + "\r\n"},
      {"<GetDPAddresses/>", 56, &RecordOf<ONVIF_DP_ADDRESSES_S>::info,
       "</tds:DPAddress></tds:GetDPAddressesResponse>" + kSoapEnd + "\r\n"},
  };
  for (const Case& c : cases) {
    testsupport::BoundsRun run =
        testsupport::runwithmaxedrecords(c.body, {{c.command, c.record}}, cgi::Form::standard);
    ASSERT_EQ(run.error, "");
    ASSERT_GE(run.response.size(), c.end.size()) << c.body;
    EXPECT_EQ(run.response.substr(run.response.size() - c.end.size()), c.end) << c.body;
    EXPECT_LT(run.response.size(), cgi::kResponseSize - 1) << c.body;
  }
  const std::string host127 = "http://" + std::string(127, 'W') + "/onvif/device_service";
  testsupport::BoundsRun services = testsupport::runwithmaxedrecords(
      "<GetServices><IncludeCapability>true</IncludeCapability></GetServices>", {{18, caps}}, cgi::Form::standard);
  EXPECT_EQ(count(services.response, "<tds:XAddr>" + host127 + "</tds:XAddr>"), 7u);
  EXPECT_EQ(count(services.response, "=\"255\""), 0u);
  testsupport::BoundsRun capabilities =
      testsupport::runwithmaxedrecords("<GetCapabilities/>", {{18, caps}}, cgi::Form::standard);
  EXPECT_EQ(count(capabilities.response, ">true<"), 26u);  // every u8 flag
  EXPECT_EQ(count(capabilities.response, ">255<"), 0u);
  EXPECT_EQ(count(capabilities.response, "<tt:PTZ><tt:XAddr>" + host127 + "</tt:XAddr></tt:PTZ>"), 1u);
}

// The maxed values themselves come out whole, not only the closing tags.
TEST(DeviceBounds, MaxedValuesArePrintedWhole) {
  const std::string host127 = "http://" + std::string(127, 'W') + "/onvif/device_service";
  testsupport::BoundsRun caps =
      testsupport::runwithmaxedrecords("<GetCapabilities/>", {{18, &RecordOf<ONVIF_CAPABILITIES_S>::info}});
  EXPECT_EQ(count(caps.response, host127), 5u);
  EXPECT_EQ(count(caps.response, ">255<"), 26u);          // every u8 flag
  EXPECT_EQ(count(caps.response, ">-2147483648<"), 4u);   // every int32

  testsupport::BoundsRun nif = testsupport::runwithmaxedrecords(
      "<GetNetworkInterfaces/>", {{28, &RecordOf<ONVIF_NETWORK_INTERFACE_S>::info}});
  const std::string token63(63, 'W');
  EXPECT_NE(nif.response.find("DeviceEntity=\"" + token63 + "\" token=\"" + token63 + "\""), std::string::npos);
  EXPECT_EQ(nif.response.find("<tt:IPv6>"), std::string::npos);

  testsupport::BoundsRun support = testsupport::runwithmaxedrecords(
      "<GetSystemSupportInformation/>", {{49, &RecordOf<ONVIF_SUPPORT_INFORMATION_S>::info}});
  EXPECT_NE(support.response.find(">" + std::string(511, 'W') + "</tds:GetSystemSupportInformationResponse>"),
            std::string::npos);
}

}  // namespace
