// System operations: date and time, factory default, firmware upgrade,
// backup and restore, system log, support information and reboot.
#include <cstdint>
#include <cstring>

#include "cgi/faults.h"
#include "cgi/form.h"
#include "cgi/intake.h"
#include "cgi/params.h"
#include "ipc/kv.h"
#include "records/device.h"
#include "services/device/device.h"
#include "services/device/standard.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"
#include "soapxml/xmltext.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;
using soapxml::copyfield;
using soapxml::fieldstr;

// The blanks between the elements belong to the document.
constexpr const char kGetSystemDateAndTimeResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>%s</tt:DateTimeType>"
    "<tt:DaylightSavings>%d</tt:DaylightSavings>  <tt:TimeZone>    <tt:TZ>%s</tt:TZ>  </tt:TimeZone>  "
    "<tt:UTCDateTime>    <tt:Time>      <tt:Hour>%d</tt:Hour>      <tt:Minute>%d</tt:Minute>      "
    "<tt:Second>%d</tt:Second>    </tt:Time>    <tt:Date>      <tt:Year>%d</tt:Year>      "
    "<tt:Month>%d</tt:Month>      <tt:Day>%d</tt:Day>    </tt:Date>  </tt:UTCDateTime>"
    "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>" SOAP_END CRLF;
// DateTimeType is a required enumeration: an empty one is given as Manual.
constexpr const char kGetSystemDateAndTimeStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>%s</tt:DateTimeType>"
    "<tt:DaylightSavings>%s</tt:DaylightSavings><tt:TimeZone><tt:TZ>%s</tt:TZ></tt:TimeZone>"
    "<tt:UTCDateTime><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time>"
    "<tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date></tt:UTCDateTime>"
    "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>" SOAP_END CRLF;
// The empty answers of the setters are valid as they are and serve both forms.
constexpr const char kSetSystemDateAndTimeResponse[] =
    ENVELOPE_TDS_TT SOAP_BODY_START "<tds:SetSystemDateAndTimeResponse></tds:SetSystemDateAndTimeResponse>" SOAP_END
    CRLF;

constexpr const char kSetSystemFactoryDefaultResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:SetSystemFactoryDefaultResponse></tds:SetSystemFactoryDefaultResponse>" SOAP_END
    CRLF;
constexpr const char kUpgradeSystemFirmwareResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:UpgradeSystemFirmwareResponse><tt:Message></tt:Message></tds:UpgradeSystemFirmwareResponse>" SOAP_END;
constexpr const char kUpgradeSystemFirmwareStandard[] =
    ENVELOPE_TDS SOAP_BODY_START
    "<tds:UpgradeSystemFirmwareResponse><tds:Message></tds:Message></tds:UpgradeSystemFirmwareResponse>" SOAP_END CRLF;
constexpr const char kGetSystemBackupResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetSystemBackupResponse><tds:BackupFiles><tt:Name>%s</tt:Name><tt:Data>%s</tt:Data></tds:BackupFiles>"
    "</tds:GetSystemBackupResponse>" SOAP_END CRLF;
// The file's data is an attachment reference, named after the file (no
// attachment is sent).
constexpr const char kGetSystemBackupStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemBackupResponse><tds:BackupFiles><tt:Name>%s</tt:Name><tt:Data>"
    "<xop:Include" XMLNS("xop", NS_XOP_INCLUDE) " href=\"cid:%s\"/></tt:Data></tds:BackupFiles>"
    "</tds:GetSystemBackupResponse>" SOAP_END CRLF;
constexpr const char kRestoreSystemResponse[] =
    ENVELOPE_TDS_XS2000_TT SOAP_BODY_START "<tds:RestoreSystemResponse></tds:RestoreSystemResponse>" SOAP_END CRLF;
constexpr const char kGetSystemLogResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START "<tds:GetSystemLogResponse>%-s</tds:GetSystemLogResponse>" SOAP_END;
// The log as text: the log type the request named.
constexpr const char kGetSystemLogStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemLogResponse><tds:SystemLog><tt:String>%s</tt:String></tds:SystemLog></tds:GetSystemLogResponse>"
    SOAP_END CRLF;
constexpr const char kGetSystemSupportInformationResponse[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetSystemSupportInformationResponse>%-.*s</tds:GetSystemSupportInformationResponse>" SOAP_END;
constexpr const char kGetSystemSupportInformationText[] =
    ENVELOPE_UPPER_TDS_XS2000_TT SOAP_BODY_START
    "<tds:GetSystemSupportInformationResponse>%.*s</tds:GetSystemSupportInformationResponse>" SOAP_END;
constexpr const char kGetSystemSupportInformationStandard[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemSupportInformationResponse><tds:SupportInformation>%-.*s</tds:SupportInformation>"
    "</tds:GetSystemSupportInformationResponse>" SOAP_END CRLF;
constexpr const char kGetSystemSupportInformationStandardText[] =
    ENVELOPE_TDS_TT SOAP_BODY_START
    "<tds:GetSystemSupportInformationResponse><tds:SupportInformation><tt:String>%.*s</tt:String>"
    "</tds:SupportInformation></tds:GetSystemSupportInformationResponse>" SOAP_END CRLF;
constexpr const char kSystemRebootResponse[] =
    ENVELOPE_TDS SOAP_BODY_START "<tds:SystemRebootResponse><tds:Message>Reboot</tds:Message></tds:SystemRebootResponse>"
    SOAP_END CRLF;

// What SetSystemDateAndTime sends whatever the request says.
constexpr const char kDateTimeType[] = "Manual";
constexpr std::uint8_t kDaylightSavings = 1;
constexpr const char kDefaultTimeZone[] = "PST8PDT,M3.2.0/2,M11.1.0/2";
constexpr const char kRefusedTimeZone[] = "BAD_TIMEZONE";

constexpr const char kInvalidDataReason[] = "Invalid data";
constexpr const char kTimeZoneMissing[] = "An invalid time zone was specified#.";
constexpr const char kTimeZoneRefused[] = "An invalid time zone was specified.";
constexpr const char kDateTimeMissing[] = "An invalid date or time was specified#.";
constexpr const char kDateTimeOutOfRange[] = "An invalid date or time was specified.";

constexpr const char kDateTimePath[] = "/Body/SetSystemDateAndTime/UTCDateTime/";

constexpr const char kBackupName[] = "TT";

Outcome datetimefault(Request& r, const char* subsub, const char* detail) {
  return cgi::fault3(r, cgi::subcode::kInvalidArgVal, subsub, kInvalidDataReason, detail);
}

// A date or time value of UTCDateTime, in its range, or -1.
int readdatetimevalue(Request& r, const char* name, const char* path, int min, int max) {
  if (cgi::readvalue(r, name, path) < 1) return -1;
  const int v = cgi::atoisat(r.valuebuf);
  return v < min || v > max ? -1 : v;
}

// SetSystemDateAndTime in the standard form: the request's DateTimeType
// (Manual or NTP) and DaylightSavings, its time zone when it gives one (else
// the daemon's stays), and, for Manual only, its UTCDateTime, which Manual
// requires.  The daemon's current settings are the start.
Outcome setsystemdateandtimestandard(Request& r) {
  ONVIF_DATE_TIME_S t{};
  KV_GetSystemDateAndTime(&t);
  if (cgi::readvalue(r, "DateTimeType") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  const bool manual = std::strcmp(r.valuebuf, "Manual") == 0;
  if (!manual && std::strcmp(r.valuebuf, "NTP") != 0) return cgi::fail(r, cgi::standardfault::kInvalidArgVal);
  copyfield(t.DateTimeType, manual ? "Manual" : "NTP");
  if (cgi::readvalue(r, "DaylightSavings") < 1) return cgi::fail(r, cgi::standardfault::kMissingArgument);
  t.DaylightSavings = std::strcmp(r.valuebuf, "true") == 0 || std::strcmp(r.valuebuf, "1") == 0 ? 1 : 0;
  if (cgi::readvalue(r, "TZ", "/TimeZone/") > 0) {
    if (std::strcmp(r.valuebuf, kRefusedTimeZone) == 0) return cgi::fail(r, cgi::standardfault::kInvalidTimeZone);
    cgi::storetext(r, t.TZ);
  }
  if (manual) {
    static constexpr const char kTime[] = "/UTCDateTime/Time/";
    static constexpr const char kDate[] = "/UTCDateTime/Date/";
    const int hour = readdatetimevalue(r, "Hour", kTime, 0, 23), minute = readdatetimevalue(r, "Minute", kTime, 0, 59),
              second = readdatetimevalue(r, "Second", kTime, 0, 59),
              year = readdatetimevalue(r, "Year", kDate, 1, 10000), month = readdatetimevalue(r, "Month", kDate, 1, 12),
              day = readdatetimevalue(r, "Day", kDate, 1, 31);
    if (hour < 0 || minute < 0 || second < 0 || year < 0 || month < 0 || day < 0)
      return cgi::fail(r, cgi::standardfault::kInvalidDateTime);
    t.Hour = static_cast<std::uint8_t>(hour);
    t.Minute = static_cast<std::uint8_t>(minute);
    t.Second = static_cast<std::uint8_t>(second);
    t.Year = year;
    t.Month = static_cast<std::uint8_t>(month);
    t.Day = static_cast<std::uint8_t>(day);
  }
  KV_SetSystemDateAndTime(&t);
  copyfield(r.response, kSetSystemDateAndTimeResponse);
  return Outcome::respond;
}

}  // namespace

Outcome GetSystemDateAndTime(Request& r) {
  ONVIF_DATE_TIME_S t{};
  KV_GetSystemDateAndTime(&t);
  if (cgi::standard(r)) {
    const char* type = fieldstr(t.DateTimeType);
    soapxml::formatinto(r.response, sizeof r.response, kGetSystemDateAndTimeStandard, *type != 0 ? type : "Manual",
                        xsbool(t.DaylightSavings), fieldstr(t.TZ), t.Hour, t.Minute, t.Second,
                        static_cast<int>(t.Year), t.Month, t.Day);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetSystemDateAndTimeResponse, fieldstr(t.DateTimeType),
                      t.DaylightSavings, fieldstr(t.TZ), t.Hour, t.Minute, t.Second, static_cast<int>(t.Year),
                      t.Month, t.Day);
  return Outcome::respond;
}

Outcome SetSystemDateAndTime(Request& r) {
  if (cgi::standard(r)) return setsystemdateandtimestandard(r);
  ONVIF_DATE_TIME_S t{};

  // The time zone must be there and must not be the refused one; its text is
  // not kept.
  if (cgi::readvalue(r, "TZ") < 1) return datetimefault(r, cgi::subsubcode::kInvalidTimeZone, kTimeZoneMissing);
  if (std::strcmp(r.valuebuf, kRefusedTimeZone) == 0)
    return datetimefault(r, cgi::subsubcode::kInvalidTimeZone, kTimeZoneRefused);

  struct Field {
    const char* name;
    const char* path;
    int min, max;
  };
  // In reading order; Day alone is read without a path.
  constexpr Field kFields[] = {
      {"Hour", kDateTimePath, 0, 23},  {"Minute", kDateTimePath, 0, 59}, {"Second", kDateTimePath, 0, 59},
      {"Year", kDateTimePath, 1, 10000}, {"Month", kDateTimePath, 1, 12}, {"Day", nullptr, 1, 31},
  };
  int values[6];
  static_assert(sizeof values / sizeof values[0] == sizeof kFields / sizeof kFields[0]);
  for (std::size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
    const Field& f = kFields[i];
    if (cgi::readvalue(r, f.name, f.path) < 1)
      return datetimefault(r, cgi::subsubcode::kInvalidDateTime, kDateTimeMissing);
    const int v = cgi::atoisat(r.valuebuf);
    if (v < f.min || v > f.max) return datetimefault(r, cgi::subsubcode::kInvalidDateTime, kDateTimeOutOfRange);
    values[i] = v;
  }
  t.Hour = static_cast<std::uint8_t>(values[0]);
  t.Minute = static_cast<std::uint8_t>(values[1]);
  t.Second = static_cast<std::uint8_t>(values[2]);
  t.Year = values[3];
  t.Month = static_cast<std::uint8_t>(values[4]);
  t.Day = static_cast<std::uint8_t>(values[5]);

  copyfield(t.DateTimeType, kDateTimeType);
  t.DaylightSavings = kDaylightSavings;
  copyfield(t.TZ, kDefaultTimeZone);
  KV_SetSystemDateAndTime(&t);
  copyfield(r.response, kSetSystemDateAndTimeResponse);
  return Outcome::respond;
}

Outcome SetSystemFactoryDefault(Request& r) {
  const int n = cgi::readvalue(r, "FactoryDefault");
  if (n < 1)
    return cgi::fault2(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgVal,
                       "InvalidArgs SetSystemFactoryDefault ",
                       "missing argument SetSystemFactoryDefault ");
  // The kind goes out as its first 8 bytes, zero-padded; a longer one fills
  // the field without a terminating zero.  It is not tested.
  ONVIF_FACTORY_DEFAULT_S f{};
  if (!cgi::admittext(r)) return Outcome::respond;
  const std::size_t len = static_cast<std::size_t>(n);
  std::memcpy(f.FactoryDefault, r.valuebuf, len < sizeof f.FactoryDefault ? len : sizeof f.FactoryDefault);
  KV_SetSystemFactoryDefault(&f);
  copyfield(r.response, kSetSystemFactoryDefaultResponse);
  return Outcome::respond;
}

// The firmware data is not passed on: the daemon is only told to upgrade.
Outcome UpgradeSystemFirmware(Request& r) {
  KV_UpgradeSystemFirmware();
  copyfield(r.response, cgi::standard(r) ? kUpgradeSystemFirmwareStandard : kUpgradeSystemFirmwareResponse);
  return Outcome::respond;
}

// The backup contents are not used: the answer names one fixed file.
Outcome GetSystemBackup(Request& r) {
  ONVIF_SYSTEM_BACKUP_S b{};
  KV_GetSystemBackup(&b);
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kGetSystemBackupStandard, kBackupName, kBackupName);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetSystemBackupResponse, kBackupName, "");
  return Outcome::respond;
}

Outcome RestoreSystem(Request& r) {
  const ONVIF_SYSTEM_BACKUP_S b{};  // nothing is read from the request
  KV_RestoreSystem(&b);
  copyfield(r.response, kRestoreSystemResponse);
  return Outcome::respond;
}

// No log contents are returned: the fragment names the log type.
Outcome GetSystemLog(Request& r) {
  if (cgi::readvalue(r, "LogType") < 1)
    return cgi::fault3(r, cgi::standardfault::kMissingArgument, cgi::subcode::kInvalidArgs,
                       cgi::subsubcode::kSystemlogUnavailable,
                       "InvalidArgs GetSystemLog ", "There is no System log information available");
  KV_GetSystemLog(r.valuebuf, r.work);
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response, kGetSystemLogStandard, r.valuebuf);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response, kGetSystemLogResponse, r.work);
  return Outcome::respond;
}

// The daemon's text is inserted unchanged; when it fills the field without a
// zero byte, all 512 bytes are the text.
Outcome GetSystemSupportInformation(Request& r) {
  ONVIF_SUPPORT_INFORMATION_S s{};
  KV_GetSystemSupportInformation(&s);
  const int len = static_cast<int>(strnlen(s.SupportInformation, sizeof s.SupportInformation));
  // A fragment that would not leave the document well-formed goes out as text.
  const bool markup = soapxml::isxmlfragment(std::string_view(s.SupportInformation, static_cast<std::size_t>(len)),
                                             {"soap", "tds", "xs", "tt"});
  if (cgi::standard(r)) {
    soapxml::formatinto(r.response, sizeof r.response,
                        markup ? kGetSystemSupportInformationStandard : kGetSystemSupportInformationStandardText, len,
                        s.SupportInformation);
    return Outcome::respond;
  }
  soapxml::formatinto(r.response, sizeof r.response,
                      markup ? kGetSystemSupportInformationResponse : kGetSystemSupportInformationText, len,
                      s.SupportInformation);
  return Outcome::respond;
}

// The daemon is told first; the answer follows.
Outcome SystemReboot(Request& r) {
  KV_SystemReboot();
  copyfield(r.response, kSystemRebootResponse);
  return Outcome::respond;
}

}  // namespace device
