// A strict gSOAP client, generated from the ONVIF service descriptions,
// against the running stack (started by gsoap_test.py).
//
//   gsoap_client URL STATEFILE SNAPSHOT
//
// URL is the served device address (http://127.0.0.1:PORT/onvif/device_service),
// STATEFILE configd's state file, SNAPSHOT the picture the web server serves
// as the snapshot.  The client reads every answer with SOAP_XML_STRICT,
// compares every value with configd's state, and prints one line a call.
// Every connection goes through a guard that refuses anything but the
// served loopback address and port, and every address taken from an answer
// (XAddrs, the subscription address, the snapshot URI) is checked to be the
// served one before it is used.  Exit status: 0 when every call passed, 1
// otherwise.
#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "soapDeviceBindingProxy.h"
#include "soapImagingBindingProxy.h"
#include "soapMediaBindingProxy.h"
#include "soapPTZBindingProxy.h"
#include "soapPullPointSubscriptionBindingProxy.h"
// The namespace table the library's context set-up uses.
#include "DeviceBinding.nsmap"

namespace {

using nlohmann::json;

std::string served;  // the served device address
std::string servedhost = "127.0.0.1";
int servedport = 0;
std::string statefile;

json state() {
  std::ifstream in(statefile);
  return json::parse(in);
}

// ---- the loopback guard -------------------------------------------------------

SOAP_SOCKET (*connectoriginal)(struct soap*, const char*, const char*, int) = nullptr;
std::vector<std::string> refused;

bool isloopback(const std::string& host) {
  in_addr a4;
  in6_addr a6;
  if (inet_pton(AF_INET, host.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, host.c_str(), &a6) == 1) return IN6_IS_ADDR_LOOPBACK(&a6);
  return false;  // names are not resolved
}

SOAP_SOCKET guardedconnect(struct soap* soap, const char* endpoint, const char* host, int port) {
  if (!isloopback(host) || port != servedport) {
    refused.push_back(std::string(host) + ":" + std::to_string(port) + " (" + endpoint + ")");
    soap->error = SOAP_TCP_ERROR;
    return SOAP_INVALID_SOCKET;
  }
  return connectoriginal(soap, endpoint, host, port);
}

void setup(struct soap* soap) {
  if (connectoriginal == nullptr) connectoriginal = soap->fopen;
  soap->fopen = guardedconnect;
  soap->connect_timeout = 10;
  soap->send_timeout = 10;
  soap->recv_timeout = 10;
}

// An address from an answer: "http://" + the served host and port, then a
// path.  Returns the address, or throws.
struct Refused {
  std::string why;
};

const std::string& checkaddress(const std::string& address) {
  const std::string origin = "http://" + servedhost + ":" + std::to_string(servedport);
  if (address.compare(0, origin.size(), origin) != 0 ||
      (address.size() > origin.size() && address[origin.size()] != '/'))
    throw Refused{"an address from an answer is not the served one: " + address};
  return address;
}

// ---- calls and comparisons ----------------------------------------------------

std::vector<std::string> failed;
std::vector<std::string> problems;  // of the call in progress

template <typename A, typename B>
void expect(const std::string& what, const A& seen, const B& want) {
  if (!(seen == want)) {
    std::ostringstream o;
    o << what << ": got " << seen << ", configd has " << want;
    problems.push_back(o.str());
  }
}

void near(const std::string& what, double seen, double want, double tolerance) {
  if (!(std::fabs(seen - want) <= tolerance)) {
    std::ostringstream o;
    o << what << ": got " << seen << ", want " << want << " (within " << tolerance << ")";
    problems.push_back(o.str());
  }
}

void present(const std::string& what, const void* p) {
  if (p == nullptr) problems.push_back(what + ": missing from the answer");
}

std::string faulttext(struct soap* soap) {
  std::string text = "error " + std::to_string(soap->error);
  const char** code = soap_faultcode(soap);
  const char** sub = soap_faultsubcode(soap);
  const char** reason = soap_faultstring(soap);
  const char** detail = soap_faultdetail(soap);
  if (code && *code) text += std::string(" ") + *code;
  if (sub && *sub) text += std::string(" / ") + *sub;
  if (reason && *reason) text += std::string(": ") + *reason;
  if (detail && *detail) text += std::string(" [") + *detail + "]";
  if (soap->status) text += " (HTTP " + std::to_string(soap->status) + ")";
  return text;
}

// Runs one call: body issues the request(s) through soap and compares.
void call(const std::string& name, struct soap* soap, const std::function<int()>& body) {
  problems.clear();
  int rc;
  try {
    rc = body();
  } catch (const Refused& r) {
    problems.push_back(r.why);
    rc = SOAP_OK;
  } catch (const std::exception& e) {
    problems.push_back(std::string("state file: ") + e.what());
    rc = SOAP_OK;
  }
  if (rc != SOAP_OK) problems.insert(problems.begin(), "the call failed: " + faulttext(soap));
  if (problems.empty()) {
    std::printf("ok   %s\n", name.c_str());
  } else {
    failed.push_back(name);
    std::printf("FAIL %s\n", name.c_str());
    for (const std::string& p : problems) std::printf("     %s\n", p.c_str());
  }
  std::fflush(stdout);
  soap_destroy(soap);
  soap_end(soap);
}

bool flag(const json& j) { return j.get<int>() != 0; }

// configd keeps positions in its own units over the configuration's
// limits; the generic spaces are -1..1 (pan, tilt) and 0..1 (zoom).
double generic(double value, double min, double max, double gmin, double gmax) {
  if (max == min) return value;
  return gmin + (value - min) * (gmax - gmin) / (max - min);
}

struct Limits {
  double panmin, panmax, tiltmin, tiltmax, zoommin, zoommax;
};

Limits limits(const json& s) {
  const json& c = s["ptz"]["configurations"][0];
  return {c["PanTiltLimits.XRange.Min"].get<double>(), c["PanTiltLimits.XRange.Max"].get<double>(),
          c["PanTiltLimits.YRange.Min"].get<double>(), c["PanTiltLimits.YRange.Max"].get<double>(),
          c["ZoomLimits.XRange.Min"].get<double>(),    c["ZoomLimits.XRange.Max"].get<double>()};
}

struct Position {
  double pan, tilt, zoom;
};

// A stored position (status or preset) in the generic spaces.
Position stored(const json& position, const Limits& l) {
  return {generic(position["PanTilt.x"].get<double>(), l.panmin, l.panmax, -1, 1),
          generic(position["PanTilt.y"].get<double>(), l.tiltmin, l.tiltmax, -1, 1),
          generic(position["Zoom.x"].get<double>(), l.zoommin, l.zoommax, 0, 1)};
}

// The tolerance of a position read back: a thousandth of a range, and the
// rounding of the daemon's unit.
constexpr double kPositionTolerance = 0.002;

void positionequal(const std::string& what, const tt__PTZVector* v, const Position& want) {
  present(what, v);
  if (v == nullptr) return;
  present(what + " PanTilt", v->PanTilt);
  present(what + " Zoom", v->Zoom);
  if (v->PanTilt) {
    near(what + " pan", v->PanTilt->x, want.pan, kPositionTolerance);
    near(what + " tilt", v->PanTilt->y, want.tilt, kPositionTolerance);
  }
  if (v->Zoom) near(what + " zoom", v->Zoom->x, want.zoom, kPositionTolerance);
}

// The Content-Type of the last answer read through a context that has
// contenttypehook.
std::string receivedtype;
int (*parseoriginal)(struct soap*, const char*, const char*) = nullptr;
int contenttypehook(struct soap* soap, const char* key, const char* value) {
  if (strcasecmp(key, "Content-Type") == 0) receivedtype = value != nullptr ? value : "";
  return parseoriginal(soap, key, value);
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seconds between the answer's time and this machine's clock.
constexpr long kClockSkew = 300;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gsoap_client URL STATEFILE SNAPSHOT\n");
    return 2;
  }
  served = argv[1];
  statefile = argv[2];
  const std::string snapshotfile = argv[3];
  {
    const std::string prefix = "http://" + servedhost + ":";
    const std::size_t slash = served.find('/', prefix.size());
    if (served.compare(0, prefix.size(), prefix) != 0 || slash == std::string::npos) {
      std::fprintf(stderr, "gsoap_client: %s is not http://127.0.0.1:PORT/...\n", served.c_str());
      return 2;
    }
    servedport = std::stoi(served.substr(prefix.size(), slash - prefix.size()));
  }
  const json S = state();
  const soap_mode mode = SOAP_IO_DEFAULT | SOAP_XML_STRICT;

  DeviceBindingProxy dev(served.c_str(), mode);
  setup(dev.soap);

  // ---- device -----------------------------------------------------------------
  call("device GetSystemDateAndTime", dev.soap, [&] {
    _tds__GetSystemDateAndTime req;
    _tds__GetSystemDateAndTimeResponse res;
    if (dev.GetSystemDateAndTime(&req, res) != SOAP_OK) return dev.soap->error;
    const json& want = S["device"]["systemDateAndTime"];
    present("SystemDateAndTime", res.SystemDateAndTime);
    if (!res.SystemDateAndTime) return SOAP_OK;
    const tt__SystemDateTime& t = *res.SystemDateAndTime;
    expect("DateTimeType", std::string(soap_tt__SetDateTimeType2s(dev.soap, t.DateTimeType)),
          want["DateTimeType"].get<std::string>());
    expect("DaylightSavings", t.DaylightSavings, flag(want["DaylightSavings"]));
    present("TimeZone", t.TimeZone);
    if (t.TimeZone) expect("TZ", t.TimeZone->TZ, want["TZ"].get<std::string>());
    present("UTCDateTime", t.UTCDateTime);
    return SOAP_OK;
  });

  // The service addresses: each checked before a proxy is given it.
  std::string mediaaddress, ptzaddress, imagingaddress, eventsaddress;
  call("device GetCapabilities", dev.soap, [&] {
    _tds__GetCapabilities req;
    req.Category.push_back(tt__CapabilityCategory::All);
    _tds__GetCapabilitiesResponse res;
    if (dev.GetCapabilities(&req, res) != SOAP_OK) return dev.soap->error;
    present("Capabilities", res.Capabilities);
    if (!res.Capabilities) return SOAP_OK;
    const tt__Capabilities& c = *res.Capabilities;
    const json& want = S["device"]["capabilities"];
    present("Device", c.Device);
    present("Media", c.Media);
    present("PTZ", c.PTZ);
    present("Imaging", c.Imaging);
    present("Events", c.Events);
    if (c.Device) {
      expect("Device XAddr", checkaddress(c.Device->XAddr), served);
      present("Device Network", c.Device->Network);
      if (c.Device->Network) {
        const tt__NetworkCapabilities& n = *c.Device->Network;
        expect("IPFilter", n.IPFilter && *n.IPFilter, flag(want["Network.IPFilter"]));
        expect("ZeroConfiguration", n.ZeroConfiguration && *n.ZeroConfiguration,
              flag(want["Network.ZeroConfiguration"]));
        expect("DynDNS", n.DynDNS && *n.DynDNS, flag(want["Network.DynDNS"]));
      }
      present("Device System", c.Device->System);
      if (c.Device->System) {
        const tt__SystemCapabilities& s = *c.Device->System;
        expect("SystemBackup", s.SystemBackup, flag(want["System.SystemBackup"]));
        expect("SystemLogging", s.SystemLogging, flag(want["System.SystemLogging"]));
        expect("FirmwareUpgrade", s.FirmwareUpgrade, flag(want["System.FirmwareUpgrade"]));
        expect("DiscoveryBye", s.DiscoveryBye, flag(want["System.DiscoveryBye"]));
        if (!s.SupportedVersions.empty() && s.SupportedVersions[0]) {
          expect("SupportedVersions Major", s.SupportedVersions[0]->Major,
                want["System.SupportedVersions.Major"].get<int>());
          expect("SupportedVersions Minor", s.SupportedVersions[0]->Minor,
                want["System.SupportedVersions.Minor"].get<int>());
        } else {
          problems.push_back("SupportedVersions: missing from the answer");
        }
      }
    }
    if (c.Media) {
      mediaaddress = checkaddress(c.Media->XAddr);
      expect("Media XAddr", mediaaddress, served);
      present("Media StreamingCapabilities", c.Media->StreamingCapabilities);
      if (c.Media->StreamingCapabilities) {
        const tt__RealTimeStreamingCapabilities& m = *c.Media->StreamingCapabilities;
        expect("RTPMulticast", m.RTPMulticast && *m.RTPMulticast, flag(want["Media.RTPMulticast"]));
        expect("RTP_TCP", m.RTP_USCORETCP && *m.RTP_USCORETCP, flag(want["Media.RTP_TCP"]));
        expect("RTP_RTSP_TCP", m.RTP_USCORERTSP_USCORETCP && *m.RTP_USCORERTSP_USCORETCP,
              flag(want["Media.RTP_RTSP_TCP"]));
      }
    }
    if (c.PTZ) ptzaddress = checkaddress(c.PTZ->XAddr), expect("PTZ XAddr", ptzaddress, served);
    if (c.Imaging) imagingaddress = checkaddress(c.Imaging->XAddr), expect("Imaging XAddr", imagingaddress, served);
    if (c.Events) {
      eventsaddress = checkaddress(c.Events->XAddr);
      expect("Events XAddr", eventsaddress, served);
      expect("WSPullPointSupport", c.Events->WSPullPointSupport, flag(want["Events.WSPullPointSupport"]));
    }
    return SOAP_OK;
  });

  call("device GetServices", dev.soap, [&] {
    _tds__GetServices req;
    req.IncludeCapability = false;
    _tds__GetServicesResponse res;
    if (dev.GetServices(&req, res) != SOAP_OK) return dev.soap->error;
    const json& want = S["device"]["capabilities"];
    const char* namespaces[] = {"http://www.onvif.org/ver10/device/wsdl", "http://www.onvif.org/ver10/media/wsdl",
                                "http://www.onvif.org/ver20/ptz/wsdl", "http://www.onvif.org/ver20/imaging/wsdl",
                                "http://www.onvif.org/ver10/events/wsdl"};
    for (const char* ns : namespaces) {
      const tds__Service* found = nullptr;
      for (const tds__Service* s : res.Service)
        if (s && s->Namespace == ns) found = s;
      present(std::string("service ") + ns, found);
      if (!found) continue;
      expect(std::string("XAddr of ") + ns, checkaddress(found->XAddr), served);
      present(std::string("Version of ") + ns, found->Version);
      if (found->Version) {
        expect(std::string("Major of ") + ns, found->Version->Major, want["System.SupportedVersions.Major"].get<int>());
        expect(std::string("Minor of ") + ns, found->Version->Minor, want["System.SupportedVersions.Minor"].get<int>());
      }
    }
    return SOAP_OK;
  });

  call("device GetDeviceInformation", dev.soap, [&] {
    _tds__GetDeviceInformation req;
    _tds__GetDeviceInformationResponse res;
    if (dev.GetDeviceInformation(&req, res) != SOAP_OK) return dev.soap->error;
    const json& want = S["device"]["deviceInformation"];
    expect("Manufacturer", res.Manufacturer, want["Manufacturer"].get<std::string>());
    expect("Model", res.Model, want["Model"].get<std::string>());
    expect("FirmwareVersion", res.FirmwareVersion, want["FirmwareVersion"].get<std::string>());
    expect("SerialNumber", res.SerialNumber, want["SerialNumber"].get<std::string>());
    expect("HardwareId", res.HardwareId, want["HardwareId"].get<std::string>());
    return SOAP_OK;
  });

  call("device GetScopes", dev.soap, [&] {
    _tds__GetScopes req;
    _tds__GetScopesResponse res;
    if (dev.GetScopes(&req, res) != SOAP_OK) return dev.soap->error;
    const json& want = S["device"]["scopes"];
    expect("number of scopes", res.Scopes.size(), want.size());
    for (std::size_t i = 0; i < res.Scopes.size() && i < want.size(); ++i) {
      present("scope", res.Scopes[i]);
      if (res.Scopes[i]) expect("scope " + std::to_string(i), res.Scopes[i]->ScopeItem,
                               want[i]["ScopeItem"].get<std::string>());
    }
    return SOAP_OK;
  });

  call("device GetNetworkInterfaces", dev.soap, [&] {
    _tds__GetNetworkInterfaces req;
    _tds__GetNetworkInterfacesResponse res;
    if (dev.GetNetworkInterfaces(&req, res) != SOAP_OK) return dev.soap->error;
    const json& want = S["device"]["networkInterfaces"];
    expect("number of interfaces", res.NetworkInterfaces.size(), want.size());
    for (std::size_t i = 0; i < res.NetworkInterfaces.size() && i < want.size(); ++i) {
      const tt__NetworkInterface* n = res.NetworkInterfaces[i];
      const json& w = want[i];
      present("interface", n);
      if (!n) continue;
      expect("token", n->token, w["token"].get<std::string>());
      expect("Enabled", n->Enabled, flag(w["Enabled"]));
      present("Info", n->Info);
      if (n->Info) {
        present("Info Name", n->Info->Name);
        if (n->Info->Name) expect("Info Name", *n->Info->Name, w["Info.Name"].get<std::string>());
        expect("HwAddress", n->Info->HwAddress, w["Info.HwAddress"].get<std::string>());
        present("MTU", n->Info->MTU);
        if (n->Info->MTU) expect("MTU", *n->Info->MTU, w["Info.MTU"].get<int>());
      }
      present("IPv4", n->IPv4);
      if (n->IPv4) {
        expect("IPv4 Enabled", n->IPv4->Enabled, flag(w["IPv4.Enabled"]));
        present("IPv4 Config", n->IPv4->Config);
        if (n->IPv4->Config) {
          const tt__IPv4Configuration& c = *n->IPv4->Config;
          expect("DHCP", c.DHCP, flag(w["IPv4.DHCP"]));
          expect("manual addresses", c.Manual.size(), std::size_t{1});
          if (!c.Manual.empty() && c.Manual[0]) {
            expect("manual address", c.Manual[0]->Address, w["IPv4.Manual.Address"].get<std::string>());
            expect("prefix length", c.Manual[0]->PrefixLength, w["IPv4.Manual.PrefixLength"].get<int>());
          }
        }
      }
    }
    return SOAP_OK;
  });

  // ---- media ------------------------------------------------------------------
  MediaBindingProxy media(mode);
  setup(media.soap);
  media.soap_endpoint = mediaaddress.empty() ? served.c_str() : mediaaddress.c_str();
  const std::string profile = S["media"]["profiles"][0]["token"].get<std::string>();

  call("media GetProfiles", media.soap, [&] {
    _trt__GetProfiles req;
    _trt__GetProfilesResponse res;
    if (media.GetProfiles(&req, res) != SOAP_OK) return media.soap->error;
    const json& want = S["media"]["profiles"];
    expect("number of profiles", res.Profiles.size(), want.size());
    for (std::size_t i = 0; i < res.Profiles.size() && i < want.size(); ++i) {
      const tt__Profile* p = res.Profiles[i];
      const json& w = want[i];
      present("profile", p);
      if (!p) continue;
      const std::string t = w["token"].get<std::string>();
      expect(t + " token", p->token, t);
      expect(t + " Name", p->Name, w["Name"].get<std::string>());
      json enc;
      for (const json& e : S["media"]["videoEncoderConfigurations"])
        if (e["token"] == w["VideoEncoderConfiguration"]) enc = e;
      present(t + " VideoEncoderConfiguration", p->VideoEncoderConfiguration);
      if (p->VideoEncoderConfiguration && !enc.is_null()) {
        const tt__VideoEncoderConfiguration& v = *p->VideoEncoderConfiguration;
        expect(t + " encoder token", v.token, enc["token"].get<std::string>());
        expect(t + " Encoding", std::string(soap_tt__VideoEncoding2s(media.soap, v.Encoding)),
              enc["Encoding"].get<std::string>());
        present(t + " Resolution", v.Resolution);
        if (v.Resolution) {
          expect(t + " Width", v.Resolution->Width, enc["Resolution.Width"].get<int>());
          expect(t + " Height", v.Resolution->Height, enc["Resolution.Height"].get<int>());
        }
        expect(t + " Quality", v.Quality, enc["Quality"].get<float>());
      }
      present(t + " VideoSourceConfiguration", p->VideoSourceConfiguration);
      if (p->VideoSourceConfiguration)
        expect(t + " video source configuration", p->VideoSourceConfiguration->token,
              w["VideoSourceConfiguration"].get<std::string>());
      present(t + " PTZConfiguration", p->PTZConfiguration);
      if (p->PTZConfiguration)
        expect(t + " PTZ configuration", p->PTZConfiguration->token, w["PTZConfiguration"].get<std::string>());
    }
    return SOAP_OK;
  });

  call("media GetStreamUri", media.soap, [&] {
    _trt__GetStreamUri req;
    tt__StreamSetup setup;
    tt__Transport transport;
    transport.Protocol = tt__TransportProtocol::RTSP;
    setup.Stream = tt__StreamType::RTP_Unicast;
    setup.Transport = &transport;
    req.StreamSetup = &setup;
    req.ProfileToken = profile;
    _trt__GetStreamUriResponse res;
    if (media.GetStreamUri(&req, res) != SOAP_OK) return media.soap->error;
    const json& want = S["media"]["streamUri"];
    present("MediaUri", res.MediaUri);
    if (!res.MediaUri) return SOAP_OK;
    expect("Uri", res.MediaUri->Uri, "rtsp://" + want["Uri"].get<std::string>());
    expect("InvalidAfterConnect", res.MediaUri->InvalidAfterConnect, flag(want["InvalidAfterConnect"]));
    expect("InvalidAfterReboot", res.MediaUri->InvalidAfterReboot, flag(want["InvalidAfterReboot"]));
    expect("Timeout", res.MediaUri->Timeout, want["Timeout"].get<std::string>());
    return SOAP_OK;
  });

  // The web server names /snapshot.jpg?profile=%t (gsoap_test.py): the
  // address is the served origin and that path, and it serves the picture.
  call("media GetSnapshotUri, then the picture", media.soap, [&] {
    _trt__GetSnapshotUri req;
    req.ProfileToken = profile;
    _trt__GetSnapshotUriResponse res;
    if (media.GetSnapshotUri(&req, res) != SOAP_OK) return media.soap->error;
    present("MediaUri", res.MediaUri);
    if (!res.MediaUri) return SOAP_OK;
    const std::string origin = served.substr(0, served.find('/', std::strlen("http://")));
    expect("Uri", checkaddress(res.MediaUri->Uri), origin + "/snapshot.jpg?profile=" + profile);
    expect("InvalidAfterConnect", res.MediaUri->InvalidAfterConnect, false);
    expect("InvalidAfterReboot", res.MediaUri->InvalidAfterReboot, false);
    expect("Timeout", res.MediaUri->Timeout, std::string("PT0S"));
    struct soap* get = soap_new1(SOAP_IO_DEFAULT);
    setup(get);
    parseoriginal = get->fparsehdr;
    get->fparsehdr = contenttypehook;
    std::size_t length = 0;
    const char* picture = nullptr;
    if (soap_GET(get, res.MediaUri->Uri.c_str(), nullptr) == SOAP_OK && soap_begin_recv(get) == SOAP_OK)
      picture = soap_http_get_body(get, &length);
    if (picture == nullptr) {
      problems.push_back("fetching the snapshot failed: " + faulttext(get));
    } else {
      expect("snapshot HTTP status", get->status, 200);
      expect("snapshot Content-Type", receivedtype, std::string("image/jpeg"));
      expect("snapshot bytes are the served picture", std::string(picture, length) == readfile(snapshotfile), true);
    }
    soap_end_recv(get);
    soap_closesock(get);
    soap_destroy(get);
    soap_end(get);
    soap_free(get);
    return SOAP_OK;
  });

  // ---- PTZ --------------------------------------------------------------------
  PTZBindingProxy ptz(mode);
  setup(ptz.soap);
  ptz.soap_endpoint = ptzaddress.empty() ? served.c_str() : ptzaddress.c_str();

  call("ptz GetNodes", ptz.soap, [&] {
    _tptz__GetNodes req;
    _tptz__GetNodesResponse res;
    if (ptz.GetNodes(&req, res) != SOAP_OK) return ptz.soap->error;
    const json& want = S["ptz"]["nodes"];
    expect("number of nodes", res.PTZNode.size(), want.size());
    for (std::size_t i = 0; i < res.PTZNode.size() && i < want.size(); ++i) {
      const tt__PTZNode* n = res.PTZNode[i];
      const json& w = want[i];
      present("node", n);
      if (!n) continue;
      expect("token", n->token, w["token"].get<std::string>());
      present("Name", n->Name);
      if (n->Name) expect("Name", *n->Name, w["Name"].get<std::string>());
      expect("MaximumNumberOfPresets", n->MaximumNumberOfPresets, w["MaximumNumberOfPresets"].get<int>());
      expect("HomeSupported", n->HomeSupported, flag(w["HomeSupported"]));
      present("SupportedPTZSpaces", n->SupportedPTZSpaces);
      if (n->SupportedPTZSpaces && !n->SupportedPTZSpaces->AbsolutePanTiltPositionSpace.empty()) {
        const tt__Space2DDescription* a = n->SupportedPTZSpaces->AbsolutePanTiltPositionSpace[0];
        const json& sp = w["SupportedPTZSpaces"];
        expect("absolute pan-tilt space", a->URI, sp["AbsolutePanTiltPositionSpace.URI"].get<std::string>());
        // The generic space the standard form reports.
        if (a->XRange && a->YRange) {
          expect("pan range", std::to_string(a->XRange->Min) + ".." + std::to_string(a->XRange->Max),
                std::to_string(-1.0f) + ".." + std::to_string(1.0f));
          expect("tilt range", std::to_string(a->YRange->Min) + ".." + std::to_string(a->YRange->Max),
                std::to_string(-1.0f) + ".." + std::to_string(1.0f));
        }
      } else {
        problems.push_back("AbsolutePanTiltPositionSpace: missing from the answer");
      }
    }
    return SOAP_OK;
  });

  call("ptz GetConfigurations", ptz.soap, [&] {
    _tptz__GetConfigurations req;
    _tptz__GetConfigurationsResponse res;
    if (ptz.GetConfigurations(&req, res) != SOAP_OK) return ptz.soap->error;
    const json& want = S["ptz"]["configurations"];
    expect("number of configurations", res.PTZConfiguration.size(), want.size());
    for (std::size_t i = 0; i < res.PTZConfiguration.size() && i < want.size(); ++i) {
      const tt__PTZConfiguration* c = res.PTZConfiguration[i];
      const json& w = want[i];
      present("configuration", c);
      if (!c) continue;
      expect("token", c->token, w["token"].get<std::string>());
      // The daemon's configuration record carries no name: the device names
      // a PTZ configuration by its token.
      expect("Name", c->Name, w["token"].get<std::string>());
      expect("NodeToken", c->NodeToken, w["NodeToken"].get<std::string>());
      present("DefaultAbsolutePantTiltPositionSpace", c->DefaultAbsolutePantTiltPositionSpace);
      if (c->DefaultAbsolutePantTiltPositionSpace)
        expect("DefaultAbsolutePantTiltPositionSpace", *c->DefaultAbsolutePantTiltPositionSpace,
              w["DefaultAbsolutePantTiltPositionSpace"].get<std::string>());
      present("DefaultPTZTimeout", c->DefaultPTZTimeout);
      if (c->DefaultPTZTimeout) expect("DefaultPTZTimeout", *c->DefaultPTZTimeout, w["DefaultPTZTimeout"].get<std::string>());
    }
    return SOAP_OK;
  });

  call("ptz GetPresets", ptz.soap, [&] {
    _tptz__GetPresets req;
    req.ProfileToken = profile;
    _tptz__GetPresetsResponse res;
    if (ptz.GetPresets(&req, res) != SOAP_OK) return ptz.soap->error;
    const json s = state();
    const json& want = s["ptz"]["presets"];
    const Limits l = limits(s);
    expect("number of presets", res.Preset.size(), want.size());
    for (std::size_t i = 0; i < res.Preset.size() && i < want.size(); ++i) {
      const tt__PTZPreset* p = res.Preset[i];
      const json& w = want[i];
      present("preset", p);
      if (!p) continue;
      present("preset token", p->token);
      present("preset Name", p->Name);
      const std::string t = w["PresetToken"].get<std::string>();
      if (p->token) expect("token", *p->token, t);
      if (p->Name) expect(t + " Name", *p->Name, w["PresetName"].get<std::string>());
      positionequal(t + " position", p->PTZPosition, stored(w["listedPosition"], l));
    }
    return SOAP_OK;
  });

  // A fractional move, then the status: the position reads back what was
  // sent, and it is what configd stored.
  const Position target{0.5, -0.5, 0.25};
  call("ptz AbsoluteMove", ptz.soap, [&] {
    _tptz__AbsoluteMove req;
    tt__PTZVector position;
    tt__Vector2D pantilt;
    tt__Vector1D zoom;
    pantilt.x = static_cast<float>(target.pan);
    pantilt.y = static_cast<float>(target.tilt);
    zoom.x = static_cast<float>(target.zoom);
    position.PanTilt = &pantilt;
    position.Zoom = &zoom;
    req.ProfileToken = profile;
    req.Position = &position;
    _tptz__AbsoluteMoveResponse res;
    if (ptz.AbsoluteMove(&req, res) != SOAP_OK) return ptz.soap->error;
    const json s = state();
    const Position p = stored(s["ptz"]["status"]["Position"], limits(s));
    near("stored pan", p.pan, target.pan, kPositionTolerance);
    near("stored tilt", p.tilt, target.tilt, kPositionTolerance);
    near("stored zoom", p.zoom, target.zoom, kPositionTolerance);
    return SOAP_OK;
  });

  call("ptz GetStatus", ptz.soap, [&] {
    _tptz__GetStatus req;
    req.ProfileToken = profile;
    _tptz__GetStatusResponse res;
    if (ptz.GetStatus(&req, res) != SOAP_OK) return ptz.soap->error;
    present("PTZStatus", res.PTZStatus);
    if (!res.PTZStatus) return SOAP_OK;
    const json s = state();
    positionequal("position against configd", res.PTZStatus->Position, stored(s["ptz"]["status"]["Position"], limits(s)));
    positionequal("position against the move", res.PTZStatus->Position, target);
    return SOAP_OK;
  });

  // ---- imaging ----------------------------------------------------------------
  ImagingBindingProxy imaging(mode);
  setup(imaging.soap);
  imaging.soap_endpoint = imagingaddress.empty() ? served.c_str() : imagingaddress.c_str();

  call("imaging GetImagingSettings", imaging.soap, [&] {
    _timg__GetImagingSettings req;
    req.VideoSourceToken = S["media"]["videoSources"][0]["token"].get<std::string>();
    _timg__GetImagingSettingsResponse res;
    if (imaging.GetImagingSettings(&req, res) != SOAP_OK) return imaging.soap->error;
    const json now = state();
    const json& want = now["media"]["videoSources"][0]["Imaging"];
    present("ImagingSettings", res.ImagingSettings);
    if (!res.ImagingSettings) return SOAP_OK;
    const tt__ImagingSettings20& i = *res.ImagingSettings;
    const std::pair<const char*, float*> numbers[] = {{"Brightness", i.Brightness},
                                                      {"ColorSaturation", i.ColorSaturation},
                                                      {"Contrast", i.Contrast},
                                                      {"Sharpness", i.Sharpness}};
    for (const auto& n : numbers) {
      present(n.first, n.second);
      if (n.second) expect(n.first, *n.second, want[n.first].get<float>());
    }
    present("IrCutFilter", i.IrCutFilter);
    if (i.IrCutFilter)
      expect("IrCutFilter", std::string(soap_tt__IrCutFilterMode2s(imaging.soap, *i.IrCutFilter)),
            want["IrCutFilter"].get<std::string>());
    present("BacklightCompensation", i.BacklightCompensation);
    if (i.BacklightCompensation)
      expect("BacklightCompensation Mode",
            std::string(soap_tt__BacklightCompensationMode2s(imaging.soap, i.BacklightCompensation->Mode)),
            want["BacklightCompensation.Mode"].get<std::string>());
    present("Exposure", i.Exposure);
    if (i.Exposure)
      expect("Exposure Mode", std::string(soap_tt__ExposureMode2s(imaging.soap, i.Exposure->Mode)),
            want["Exposure.Mode"].get<std::string>());
    present("WhiteBalance", i.WhiteBalance);
    if (i.WhiteBalance)
      expect("WhiteBalance Mode", std::string(soap_tt__WhiteBalanceMode2s(imaging.soap, i.WhiteBalance->Mode)),
            want["WhiteBalance.Mode"].get<std::string>());
    return SOAP_OK;
  });

  // ---- events: the subscription's address comes from the answer -------------
  PullPointSubscriptionBindingProxy events(mode);
  setup(events.soap);
  events.soap_endpoint = eventsaddress.empty() ? served.c_str() : eventsaddress.c_str();
  std::string subscription;
  constexpr long kTermination = 60;

  call("events CreatePullPointSubscription", events.soap, [&] {
    _tev__CreatePullPointSubscription req;
    std::string initial = "PT" + std::to_string(kTermination) + "S";
    req.InitialTerminationTime = &initial;
    _tev__CreatePullPointSubscriptionResponse res;
    const std::time_t before = std::time(nullptr);
    if (events.CreatePullPointSubscription(&req, res) != SOAP_OK) return events.soap->error;
    present("SubscriptionReference Address", res.SubscriptionReference.Address);
    if (res.SubscriptionReference.Address) subscription = checkaddress(res.SubscriptionReference.Address);
    near("CurrentTime against this machine's clock", static_cast<double>(res.wsnt__CurrentTime),
         static_cast<double>(before), kClockSkew);
    expect("TerminationTime - CurrentTime (s)",
          static_cast<long>(res.wsnt__TerminationTime - res.wsnt__CurrentTime), kTermination);
    return SOAP_OK;
  });

  call("events PullMessages", events.soap, [&] {
    if (subscription.empty()) {
      problems.push_back("no subscription address to pull from");
      return SOAP_OK;
    }
    _tev__PullMessages req;
    req.Timeout = "PT5S";
    req.MessageLimit = 10;
    _tev__PullMessagesResponse res;
    const std::time_t before = std::time(nullptr);
    if (events.PullMessages(subscription.c_str(), nullptr, &req, res) != SOAP_OK) return events.soap->error;
    near("CurrentTime against this machine's clock", static_cast<double>(res.CurrentTime),
         static_cast<double>(before), kClockSkew);
    if (res.TerminationTime < res.CurrentTime) problems.push_back("TerminationTime lies before CurrentTime");
    const json now = state();
    const json& want = now["events"]["messages"];
    expect("number of messages", res.wsnt__NotificationMessage.empty(), false);
    for (const wsnt__NotificationMessageHolderType* m : res.wsnt__NotificationMessage) {
      present("message", m);
      if (!m) continue;
      present("Topic", m->Topic);
      if (m->Topic) {
        expect("Topic", m->Topic->__item, want["Topic"].get<std::string>());
        expect("Topic Dialect", m->Topic->Dialect, want["TopicDialect"].get<std::string>());
      }
      const std::string message = m->Message.__any ? m->Message.__any : "";
      for (const char* item : {"SourceItem1", "DataItem"}) {
        const std::string name = want[std::string(item) + ".Name"].get<std::string>();
        const std::string value = want[std::string(item) + ".Value"].get<std::string>();
        const std::string expected = "Name=\"" + name + "\" Value=\"" + value + "\"";
        if (message.find(expected) == std::string::npos)
          problems.push_back(std::string("message item ") + expected + " not in " + message);
      }
    }
    return SOAP_OK;
  });

  if (!refused.empty()) {
    for (const std::string& r : refused) std::printf("REFUSED a connection to %s\n", r.c_str());
    failed.push_back("loopback guard");
  }
  std::printf("gsoap: %zu calls failed%s", failed.size(), failed.empty() ? "\n" : ":");
  for (const std::string& f : failed) std::printf(" [%s]", f.c_str());
  if (!failed.empty()) std::printf("\n");
  return failed.empty() ? 0 : 1;
}
