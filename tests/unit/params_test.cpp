// cgi::readvalue answers a name the request text does not hold without
// getxmlvalue's search: the answer must be the one getxmlvalue gives, present
// or not, with the same value buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cgi/params.h"
#include "cgi/request.h"
#include "soapxml/xmlvalue.h"

namespace {

cgi::Request request;

TEST(ReadValue, AnswersAsGetXmlValue) {
  const char* texts[] = {
      "<s:Envelope xmlns:s=\"e\"><s:Body><timg:SetImagingSettings><timg:VideoSourceToken>vs</timg:VideoSourceToken>"
      "<timg:ImagingSettings><tt:IrCutFilter>ON</tt:IrCutFilter></timg:ImagingSettings></timg:SetImagingSettings>"
      "</s:Body></s:Envelope>",
      "<s:Header><tt:Brightness>77</tt:Brightness></s:Header><ImagingSettings><Exposure><Window bottom=\"4\" "
      "top=\"1\"></Window><Mode>AUTO</Mode></Exposure><Brightness>20</Brightness></ImagingSettings>",
      "<a Level=\"3\" Mode=\"x\"/><Exposure><Gain>5</Gain></Exposure>",
      "",
  };
  const struct {
    const char* name;
    const char* path;
  } reads[] = {
      {"VideoSourceToken", nullptr}, {"IrCutFilter", "/ImagingSettings/"}, {"Brightness", nullptr},
      {"Mode", "/ImagingSettings/Exposure/"}, {"bottom", "/ImagingSettings/Exposure/Window/"},
      {"top", "/ImagingSettings/Exposure/Window/"}, {"Level", "/ImagingSettings/BacklightCompensation/"},
      {"Gain", "/ImagingSettings/Exposure/"}, {"Sharpness", "/ImagingSettings/"}, {"CbGain", nullptr},
      {"", nullptr}, {"Mode", "/"},
  };
  for (const char* text : texts) {
    for (const auto& read : reads) {
      std::memset(&request, 0, sizeof request);
      std::strncpy(request.text, text, sizeof request.text - 1);
      char expected[sizeof request.valuebuf];
      const int want = soapxml::getxmlvalue(request.text, read.path, read.name, expected, sizeof expected);
      std::memset(request.valuebuf, 'z', sizeof request.valuebuf);  // what an earlier read left
      const int got = cgi::readvalue(request, read.name, read.path);
      EXPECT_EQ(got > 0, want > 0) << read.name << " in " << text;
      if (want > 0) {
        EXPECT_EQ(got, want) << read.name << " in " << text;
      }
      EXPECT_EQ(std::memcmp(request.valuebuf, expected, sizeof expected), 0) << read.name << " in " << text;
    }
  }
}

}  // namespace
