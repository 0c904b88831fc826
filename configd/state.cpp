/*
 * Turns a State into the JSON text of the state file and back, and replaces the file on disk. Both
 * directions go through one template, visit, which names the entries and hands them to a visitor:
 * Writer puts the values into a document, Reader takes them out of one. A visitor keeps the
 * current section between calls, so section must be called before the members it holds. Reading
 * runs in a fixed order: parse, version, visit, Reader::finish, checkreferences; a failing step
 * throws StateError and no State is returned. Saving reports file errors through its result and
 * message instead.
 */
#include "configd/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "configd/recordjson.h"

namespace configd {

namespace {

// formatstate writes this number and parsestate accepts no other, so raising it shuts out files
// already on disk unless parsestate learns to take the older number too.
constexpr int kFormatVersion = 1;

// Field paths that are not kept, per kind of entry.
const Omit kNoOmit = {};
const Omit kConfigurationOmit = {"UseCount", "ForcePersistence"};
const Omit kOptionsOmit = {"ConfigurationToken", "ProfileToken"};
const Omit kVideoSourceOmit = {"Imaging.VideoSourceToken"};
const Omit kNodeOmit = {"selector", "continuation"};
const Omit kPtzConfigurationOmit = {"ForcePersistence", "selector", "continuation"};
const Omit kPtzOptionsOmit = {"token"};
const Omit kPtzStatusOmit = {"ProfileToken", "UtcTime"};
const Omit kPresetOmit = {"ProfileToken", "Speed", "listedToken", "Timeout", "selector", "continuation"};
const Omit kMessagesOmit = {"Timeout", "MessageLimit"};

// Profile members: the five configuration slots, named as the profile
// record names them.
struct Slot {
  const char* name;
  std::string Profile::*member;
};
// The order is shared with the ok array in checkreferences, which is matched to this table by
// index. A new slot needs a line in both, at the same place; the visitors pick it up from here by
// themselves.
const Slot kSlots[] = {
    {"VideoSourceConfiguration", &Profile::videoSource},
    {"AudioSourceConfiguration", &Profile::audioSource},
    {"VideoEncoderConfiguration", &Profile::videoEncoder},
    {"AudioEncoderConfiguration", &Profile::audioEncoder},
    {"PTZConfiguration", &Profile::ptz},
};

// Tokens and names of configd's own entries: texts of at most 63 bytes, in
// the hex form when they are not UTF-8, as record texts are.
constexpr std::size_t kTokenMax = 63;

// Length is bounded twice: jsontotext is given 4 * 63 = 252, and the text it returns may then hold
// at most 63 bytes, so one of 64 throws. The test here lets an empty text through; a caller that
// needs a token must check for that itself.
std::string tokenstring(const json& j, const std::string& where) {
  const std::string s = jsontotext(j, 4 * kTokenMax, where);
  if (s.size() > kTokenMax) throw StateError(where + ": a token holds at most 63 characters");
  return s;
}

// Writes the state into a JSON document.
class Writer {
 public:
  json doc = json::object();

  void section(const char* name) {
    doc[name] = json::object();
    current_ = &doc[name];
  }
  template <typename R>
  void one(const char* key, R& rec, const Omit& omit = kNoOmit) {
    (*current_)[key] = tojson(rec, omit);
  }
  // The unnamed size is the bound Reader applies; it is taken here only so that visit can call
  // both visitors alike. Lists are written whole, whatever their length.
  template <typename R>
  void many(const char* key, std::vector<R>& list, std::size_t, const Omit& omit = kNoOmit) {
    json a = json::array();
    for (const R& r : list) a.push_back(tojson(r, omit));
    (*current_)[key] = a;
  }
  void number(const char* key, std::int64_t& value) { (*current_)[key] = value; }
  void profiles(const char* key, std::vector<Profile>& list, std::size_t) {
    json a = json::array();
    for (const Profile& p : list) {
      json o = json::object();
      o["token"] = texttojson(p.token);
      o["Name"] = texttojson(p.name);
      for (const Slot& s : kSlots) o[s.name] = texttojson(p.*s.member);
      a.push_back(o);
    }
    (*current_)[key] = a;
  }
  void ptzconfigurations(const char* key, std::vector<PtzConfiguration>& list, std::size_t) {
    json a = json::array();
    for (const PtzConfiguration& c : list) {
      json o = json::object();
      o["Name"] = texttojson(c.name);
      const json fields = tojson(c.record, kPtzConfigurationOmit);
      // The record's fields are laid flat beside Name in one object, which is why
      // Reader::ptzconfigurations takes Name out again before it reads the record.
      for (auto it = fields.begin(); it != fields.end(); ++it) o[it.key()] = it.value();
      a.push_back(o);
    }
    (*current_)[key] = a;
  }

 private:
  json* current_ = nullptr;
};

// Reads the state from a JSON document, refusing anything it does not know.
class Reader {
 public:
  Reader(const json& doc, std::string where) : doc_(doc), where_(std::move(where)) {}

  // Notes the name before looking for it, so finish accepts the section whether or not the file
  // has it. A missing section leaves current_ null, and its members then keep the values they have
  // in State. keys_ points into known_, a std::map, so adding later sections does not move the
  // set.
  void section(const char* name) {
    sections_.insert(name);
    name_ = name;
    keys_ = &known_[name];
    current_ = nullptr;
    if (!doc_.contains(name)) return;
    if (!doc_[name].is_object()) throw StateError(at("") + ": expected an object");
    current_ = &doc_[name];
  }
  template <typename R>
  void one(const char* key, R& rec, const Omit& omit = kNoOmit) {
    if (const json* j = member(key)) rec = fromjson<R>(*j, at(key), omit);
  }
  // Entries are appended, so the list has to start empty, as it does in the fresh State of
  // parsestate. The bound is checked before the first entry is converted.
  template <typename R>
  void many(const char* key, std::vector<R>& list, std::size_t max, const Omit& omit = kNoOmit) {
    const json* j = member(key);
    if (j == nullptr) return;
    checkarray(*j, key, max);
    for (std::size_t i = 0; i < j->size(); ++i) list.push_back(fromjson<R>((*j)[i], at(key, i), omit));
  }
  void number(const char* key, std::int64_t& value) {
    const json* j = member(key);
    if (j == nullptr) return;
    // A number written as 5.0 is a floating-point value to the parser and is refused; 5 and -5
    // pass.
    if (!j->is_number_integer()) throw StateError(at(key) + ": expected a whole number");
    value = j->get<std::int64_t>();
  }
  void profiles(const char* key, std::vector<Profile>& list, std::size_t max) {
    const json* j = member(key);
    if (j == nullptr) return;
    checkarray(*j, key, max);
    for (std::size_t i = 0; i < j->size(); ++i) {
      const json& o = (*j)[i];
      const std::string where = at(key, i);
      if (!o.is_object()) throw StateError(where + ": expected an object");
      Profile p;
      // Goes by the members found, not by those wanted: finish looks no deeper than the entries of
      // a section, so an unknown member has to be caught here. A slot or Name left out stays
      // empty; only the token is required.
      for (auto it = o.begin(); it != o.end(); ++it) {
        const std::string w = where + "." + it.key();
        if (it.key() == "token") {
          p.token = tokenstring(it.value(), w);
        } else if (it.key() == "Name") {
          p.name = tokenstring(it.value(), w);
        } else {
          const Slot* slot = nullptr;
          for (const Slot& s : kSlots)
            if (it.key() == s.name) slot = &s;
          if (slot == nullptr) throw StateError(w + ": no such member of a profile");
          p.*slot->member = tokenstring(it.value(), w);
        }
      }
      if (p.token.empty()) throw StateError(where + ".token: a profile needs a token");
      list.push_back(p);
    }
  }
  void ptzconfigurations(const char* key, std::vector<PtzConfiguration>& list, std::size_t max) {
    const json* j = member(key);
    if (j == nullptr) return;
    checkarray(*j, key, max);
    for (std::size_t i = 0; i < j->size(); ++i) {
      const std::string where = at(key, i);
      if (!(*j)[i].is_object()) throw StateError(where + ": expected an object");
      json o = (*j)[i];
      PtzConfiguration c;
      if (o.contains("Name")) {
        c.name = tokenstring(o["Name"], where + ".Name");
        o.erase("Name");
      }
      c.record = fromjson<ONVIF_PTZ_CONFIGURATION_S>(o, where, kPtzConfigurationOmit);
      list.push_back(c);
    }
  }

  // After every section was read: anything left is unknown.
  void finish() const {
    // Depends on visit having run, since sections_ and known_ hold the names it asked for. section
    // has already refused a known section that is not an object, so its members can be walked
    // here, and known_ has a set for each name in sections_. A misspelt media.profile, for
    // example, gets as far as this loop and is refused.
    for (auto it = doc_.begin(); it != doc_.end(); ++it) {
      if (it.key() == "version") continue;
      if (sections_.count(it.key()) == 0) throw StateError(where_ + ": " + it.key() + ": no such section");
      for (auto m = it.value().begin(); m != it.value().end(); ++m)
        if (known_.at(it.key()).count(m.key()) == 0)
          throw StateError(where_ + ": " + it.key() + "." + m.key() + ": no such entry");
    }
  }

 private:
  const json* member(const char* key) {
    // The name is noted even when the entry is absent, because finish needs the full set. A null
    // result means that the caller keeps the default; it is not an error.
    keys_->insert(key);
    if (current_ == nullptr || !current_->contains(key)) return nullptr;
    return &(*current_)[key];
  }
  void checkarray(const json& j, const char* key, std::size_t max) {
    if (!j.is_array()) throw StateError(at(key) + ": expected a list");
    if (j.size() > max) throw StateError(at(key) + ": more than " + std::to_string(max) + " entries");
  }
  std::string at(const char* key) const {
    return where_ + ": " + name_ + (*key ? std::string(".") + key : std::string());
  }
  std::string at(const char* key, std::size_t i) const { return at(key) + "[" + std::to_string(i) + "]"; }

  const json& doc_;
  std::string where_;
  std::string name_;
  const json* current_ = nullptr;
  std::set<std::string>* keys_ = nullptr;
  std::set<std::string> sections_;
  std::map<std::string, std::set<std::string>> known_;
};

// Every entry of the state file, in file order; the one place that names them.
template <typename V>
void visit(State& s, V& v) {
  // An entry added to this list is both written and read, and becomes a name finish accepts; one
  // taken out makes files that still hold it fail to load.
  v.section("device");
  v.one("deviceInformation", s.deviceInformation);
  v.one("capabilities", s.capabilities);
  v.one("hostname", s.hostname);
  v.one("dns", s.dns);
  v.one("ntp", s.ntp);
  v.one("dynamicDNS", s.dynamicDNS);
  v.many("networkInterfaces", s.networkInterfaces, kMaxInterfaces);
  v.many("networkProtocols", s.networkProtocols, kMaxProtocols);
  v.one("networkDefaultGateway", s.networkDefaultGateway);
  v.one("zeroConfiguration", s.zeroConfiguration);
  v.many("ipAddressFilters", s.ipAddressFilters, kMaxFilters);
  v.one("systemDateAndTime", s.systemDateAndTime);
  v.one("systemBackup", s.systemBackup);
  v.one("supportInformation", s.supportInformation);
  v.one("dpAddresses", s.dpAddresses);
  v.many("scopes", s.scopes, kMaxScopes);

  v.section("media");
  v.profiles("profiles", s.profiles, kMaxProfiles);
  v.many("videoSources", s.videoSources, kMaxSources, kVideoSourceOmit);
  v.many("videoSourceConfigurations", s.videoSourceConfigurations, kMaxConfigurations, kConfigurationOmit);
  v.one("videoSourceConfigurationOptions", s.videoSourceConfigurationOptions, kOptionsOmit);
  v.many("videoEncoderConfigurations", s.videoEncoderConfigurations, kMaxConfigurations, kConfigurationOmit);
  v.many("audioSources", s.audioSources, kMaxSources);
  v.many("audioSourceConfigurations", s.audioSourceConfigurations, kMaxConfigurations, kConfigurationOmit);
  v.one("audioSourceConfigurationOptions", s.audioSourceConfigurationOptions, kOptionsOmit);
  v.many("audioEncoderConfigurations", s.audioEncoderConfigurations, kMaxConfigurations, kConfigurationOmit);
  v.one("audioEncoderConfigurationOptions", s.audioEncoderConfigurationOptions, kOptionsOmit);
  v.one("streamUri", s.streamUri);

  v.section("ptz");
  v.many("nodes", s.ptzNodes, kMaxNodes, kNodeOmit);
  v.ptzconfigurations("configurations", s.ptzConfigurations, kMaxConfigurations);
  v.one("configurationOptions", s.ptzConfigurationOptions, kPtzOptionsOmit);
  v.one("status", s.ptzStatus, kPtzStatusOmit);
  v.number("continuousMoveEnds", s.ptzMoveEnds);
  v.many("presets", s.ptzPresets, kMaxPresets, kPresetOmit);
  v.one("homePosition", s.ptzHomePosition);

  v.section("imaging");
  v.many("options", s.imagingOptions, kMaxSources);
  v.many("moveOptions", s.imagingMoveOptions, kMaxSources);
  v.many("status", s.imagingStatus, kMaxSources);

  v.section("events");
  v.one("messages", s.eventMessages, kMessagesOmit);
  v.one("properties", s.eventProperties);
}

template <typename R>
bool hastoken(const std::vector<R>& list, const std::string& token) {
  for (const R& r : list)
    if (text(r.token) == token) return true;
  return false;
}

// Profiles may only name configurations that exist.
void checkreferences(const State& s, const std::string& where) {
  std::set<std::string> tokens;
  for (std::size_t i = 0; i < s.profiles.size(); ++i) {
    const Profile& p = s.profiles[i];
    const std::string at = where + ": media.profiles[" + std::to_string(i) + "]";
    if (!tokens.insert(p.token).second) throw StateError(at + ": a second profile with token " + p.token);
    // PtzConfiguration keeps its token one level down, in record, where hastoken does not look, so
    // these tokens are gathered for std::find. In the results below an empty slot passes without a
    // search.
    std::vector<std::string> ptztokens;
    for (const PtzConfiguration& c : s.ptzConfigurations) ptztokens.push_back(text(c.record.token));
    const bool ok[] = {
        p.videoSource.empty() || hastoken(s.videoSourceConfigurations, p.videoSource),
        p.audioSource.empty() || hastoken(s.audioSourceConfigurations, p.audioSource),
        p.videoEncoder.empty() || hastoken(s.videoEncoderConfigurations, p.videoEncoder),
        p.audioEncoder.empty() || hastoken(s.audioEncoderConfigurations, p.audioEncoder),
        p.ptz.empty() || std::find(ptztokens.begin(), ptztokens.end(), p.ptz) != ptztokens.end(),
    };
    for (std::size_t k = 0; k < std::size(kSlots); ++k)
      if (!ok[k])
        throw StateError(at + "." + kSlots[k].name + ": no configuration with token " + p.*kSlots[k].member);
  }
}

// write may take less than it is given, so the loop goes on from there: if 4096 of 10000 bytes
// were taken, the next call starts at 4096 with 5904 left. A call interrupted by a signal is
// repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool writeall(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// For /data/state.json this is /data, for a bare state.json the working directory, and for
// /state.json the root, where cutting at the slash would leave an empty path.
std::string directoryof(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string formatstate(const State& state) {
  Writer w;
  w.doc["version"] = kFormatVersion;
  State copy = state;  // the visitor takes the entries by reference
  visit(copy, w);
  return w.doc.dump(2) + "\n";
}

State parsestate(const std::string& textofstate, const std::string& where) {
  json doc;
  try {
    doc = json::parse(textofstate);
  } catch (const json::exception& e) {
    throw StateError(where + ": not a JSON document: " + e.what());
  }
  if (!doc.is_object()) throw StateError(where + ": expected a JSON object");
  if (!doc.contains("version") || doc["version"] != kFormatVersion)
    throw StateError(where + ": version: expected " + std::to_string(kFormatVersion));
  State s;
  Reader r(doc, where);
  visit(s, r);
  r.finish();
  checkreferences(s, where);
  return s;
}

State loadstate(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw StateError(path + ": cannot be read: " + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw StateError(path + ": cannot be read");
  return parsestate(content.str(), path);
}

bool savestate(const State& state, const std::string& path, std::string* error) {
  const std::string data = formatstate(state);
  // Kept beside the target because rename replaces a file in one step only within one file system.
  const std::string temporary = path + ".tmp";
  // O_TRUNC drops what an interrupted save may have left under this name; O_NOFOLLOW makes the
  // open fail when the name is a symbolic link.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    *error = temporary + ": " + std::strerror(errno);
    return false;
  }
  // The flush comes before the rename; otherwise, after a power loss, the new name could stand for
  // a file whose data never reached the disk. errno is kept at once, since close may overwrite it.
  const bool written = writeall(fd, data) && ::fsync(fd) == 0;
  const int writeerrno = errno;
  if (::close(fd) != 0 || !written) {
    *error = temporary + ": cannot be written: " + std::strerror(written ? errno : writeerrno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = path + ": cannot be replaced: " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dir = ::open(directoryof(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here does not change the result: the new file already stands under its final name.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace configd
