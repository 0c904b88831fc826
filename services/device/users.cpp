// Users: GetUsers, CreateUsers, DeleteUsers and SetUser on the credentials
// file that ONVIF_USERS names.  Without it they answer the default fault,
// as every operation the camera does not offer.
//
// The request's texts are read from the request as it arrived, since form
// decoding would turn a '+' of a password into a blank.  A change is all or
// nothing, and the last Administrator can be neither deleted nor demoted.
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cgi/channel.h"
#include "cgi/credentials.h"
#include "cgi/faults.h"
#include "cgi/intake.h"
#include "cgi/request.h"
#include "cgi/userfile.h"
#include "cgi/wsse.h"
#include "services/device/device.h"
#include "soapxml/envelopes.h"
#include "soapxml/writer.h"
#include "soapxml/xmltext.h"

namespace device {

namespace {

using cgi::Outcome;
using cgi::Request;
using cgi::User;
using cgi::UserLevel;
using cgi::UserList;
namespace sub = cgi::subcode;
namespace subsub = cgi::subsubcode;

#define USERS_EMPTY_RESPONSE(op) ENVELOPE_TDS SOAP_BODY_START "<tds:" op "Response></tds:" op "Response>" SOAP_END CRLF
constexpr const char kCreateUsersResponse[] = USERS_EMPTY_RESPONSE("CreateUsers");
constexpr const char kDeleteUsersResponse[] = USERS_EMPTY_RESPONSE("DeleteUsers");
constexpr const char kSetUserResponse[] = USERS_EMPTY_RESPONSE("SetUser");
constexpr const char kGetUsersStart[] = ENVELOPE_TDS_TT SOAP_BODY_START "<tds:GetUsersResponse>";
constexpr const char kGetUsersEnd[] = "</tds:GetUsersResponse>" SOAP_END CRLF;

// The operation element's content in the request as it arrived.
std::string_view operationbody(std::string_view operation) {
  bool found = false;
  const std::string_view body = cgi::elementtext(cgi::rawrequest(), "Body", &found);
  return cgi::elementtext(found ? body : std::string_view(cgi::rawrequest()), operation, &found);
}

// The elements named localname in text, one after the other.
struct Elements {
  std::string_view rest;
  std::string_view localname;
  bool next(std::string_view* content) {
    bool found = false;
    std::string_view tag;
    *content = cgi::elementtext(rest, localname, &found, &tag);
    if (!found) return false;
    // Go on after this element's content (or its empty tag).
    const char* after = content->empty() ? tag.data() + tag.size() : content->data() + content->size();
    rest = rest.substr(static_cast<std::size_t>(after - rest.data()));
    return true;
  }
};

// A child's text, decoded, into out; its length, or -1 when missing or too long.
template <std::size_t N>
int childtext(std::string_view parent, std::string_view localname, char (&out)[N]) {
  bool found = false;
  const std::string_view text = cgi::elementtext(parent, localname, &found);
  std::memset(out, 0, N);
  if (!found) return -1;
  char decoded[256];
  const int n = soapxml::decodexmltext(text, decoded, sizeof decoded);
  if (n < 0 || static_cast<std::size_t>(n) >= N) return -2;
  std::memcpy(out, decoded, static_cast<std::size_t>(n));
  return n;
}

int indexof(const UserList& list, std::string_view name) {
  for (std::size_t i = 0; i < list.count; ++i)
    if (name == list.users[i].name) return static_cast<int>(i);
  return -1;
}

std::size_t administrators(const UserList& list) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < list.count; ++i) n += list.users[i].level == UserLevel::Administrator;
  return n;
}

bool printable(const char* text) {
  for (const char* p = text; *p != 0; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return false;
  return true;
}

// A User element of CreateUsers or SetUser into u, or a fault.  SetUser may
// leave the password out (*haspassword false) to keep the one the user has.
Outcome readuser(Request& r, std::string_view element, User& u, bool* haspassword = nullptr) {
  std::memset(&u, 0, sizeof u);
  char name[cgi::kMaxUserName + 2], password[cgi::kMaxPassword + 2], level[32];
  const int n = childtext(element, "Username", name);
  if (n == -2 || n > static_cast<int>(cgi::kMaxUserName)) return cgi::fault3(r, sub::kOperationProhibited, subsub::kUsernameTooLong, "Username too long", "");
  if (n <= 0) return cgi::fault3(r, sub::kOperationProhibited, subsub::kUsernameTooShort, "Username too short", "");
  if (!printable(name)) return cgi::fault2(r, sub::kInvalidArgVal, "Invalid user name", "");
  const int p = childtext(element, "Password", password);
  if (haspassword != nullptr) *haspassword = p != -1;
  if (p == -2 || p > static_cast<int>(cgi::kMaxPassword)) return cgi::fault3(r, sub::kOperationProhibited, subsub::kPasswordTooLong, "Password too long", "");
  if (p == 0 || (p < 0 && haspassword == nullptr))
    return cgi::fault3(r, sub::kOperationProhibited, subsub::kPassword, "Password too weak", "");
  if (childtext(element, "UserLevel", level) < 0) return cgi::fault2(r, sub::kInvalidArgVal, "Invalid user level", "");
  if (std::string_view(level) == "Anonymous")
    return cgi::fault3(r, sub::kOperationProhibited, subsub::kAnonymousNotAllowed, "Anonymous not allowed", "");
  if (cgi::parselevel(level, u.level) != 0) return cgi::fault2(r, sub::kInvalidArgVal, "Invalid user level", "");
  soapxml::copyfield(u.name, name);
  soapxml::copyfield(u.password, password);
  return Outcome::nextpair;  // read
}

// Runs change on the file's list under the lock and writes the result.
template <typename F>
Outcome update(Request& r, const char* path, F change) {
  const int lock = cgi::lockusers(path);
  if (lock < 0) return Outcome::respond;
  static UserList list;
  Outcome outcome = Outcome::respond;
  if (cgi::readusers(path, list) == 0) {
    outcome = change(list);
    if (outcome == Outcome::respond && cgi::writeusers(path, list) != 0) r.response[0] = 0;
  }
  cgi::unlockusers(lock);
  return outcome;
}

}  // namespace

Outcome GetUsers(Request& r) {
  const char* path = cgi::requestvariable("ONVIF_USERS");
  if (path == nullptr) return Outcome::respond;
  static UserList list;
  if (cgi::readusers(path, list) != 0) return Outcome::respond;
  // Built with put: names are escaped here, once, and never formatted.
  soapxml::Writer out(r.response);
  out.put(kGetUsersStart);
  for (std::size_t i = 0; i < list.count; ++i) {
    char escaped[6 * cgi::kMaxUserName + 1] = {};
    soapxml::Writer name(escaped);
    for (const char* p = list.users[i].name; *p != 0; ++p) {
      switch (*p) {
        case '&': name.put("&amp;"); break;
        case '<': name.put("&lt;"); break;
        case '>': name.put("&gt;"); break;
        case '\n': name.put("&#10;"); break;
        default: name.put(std::string_view(p, 1));
      }
    }
    out.put("<tds:User><tt:Username>");
    out.put(escaped);
    out.put("</tt:Username><tt:UserLevel>");
    out.put(cgi::levelname(list.users[i].level));
    out.put("</tt:UserLevel></tds:User>");
  }
  out.put(kGetUsersEnd);
  if (out.truncated()) r.response[0] = 0;
  return Outcome::respond;
}

Outcome CreateUsers(Request& r) {
  const char* path = cgi::requestvariable("ONVIF_USERS");
  if (path == nullptr) return Outcome::respond;
  static User wanted[cgi::kMaxUsers];
  std::size_t count = 0;
  Elements users{operationbody("CreateUsers"), "User"};
  std::string_view element;
  while (users.next(&element)) {
    if (count == cgi::kMaxUsers)
      return cgi::fault3(r, sub::kAction, subsub::kTooManyUsers, "Too many users", "");
    const Outcome o = readuser(r, element, wanted[count]);
    if (o != Outcome::nextpair) return o;
    for (std::size_t i = 0; i < count; ++i)
      if (std::strcmp(wanted[i].name, wanted[count].name) == 0)
        return cgi::fault3(r, sub::kOperationProhibited, subsub::kUsernameClash, "Username clash", "");
    ++count;
  }
  if (count == 0) return cgi::fault2(r, sub::kInvalidArgVal, "No user given", "");
  return update(r, path, [&](UserList& list) {
    for (std::size_t i = 0; i < count; ++i)
      if (indexof(list, wanted[i].name) >= 0)
        return cgi::fault3(r, sub::kOperationProhibited, subsub::kUsernameClash, "Username clash", "");
    if (list.count + count > cgi::kMaxUsers)
      return cgi::fault3(r, sub::kAction, subsub::kTooManyUsers, "Too many users", "");
    for (std::size_t i = 0; i < count; ++i) list.users[list.count++] = wanted[i];
    soapxml::copyfield(r.response, kCreateUsersResponse);
    return Outcome::respond;
  });
}

Outcome DeleteUsers(Request& r) {
  const char* path = cgi::requestvariable("ONVIF_USERS");
  if (path == nullptr) return Outcome::respond;
  const std::string_view body = operationbody("DeleteUsers");
  return update(r, path, [&](UserList& list) {
    Elements names{body, "Username"};
    std::string_view text;
    std::size_t deleted = 0;
    while (names.next(&text)) {
      char name[cgi::kMaxUserName + 2];
      const int n = soapxml::decodexmltext(text, name, sizeof name);
      const int at = n < 0 ? -1 : indexof(list, name);
      if (at < 0) return cgi::fault3(r, sub::kInvalidArgVal, subsub::kUsernameMissing, "Username not recognized", "");
      list.users[at] = list.users[--list.count];
      ++deleted;
    }
    if (deleted == 0) return cgi::fault3(r, sub::kInvalidArgVal, subsub::kUsernameMissing, "Username not recognized", "");
    if (administrators(list) == 0)
      return cgi::fault3(r, sub::kInvalidArgVal, subsub::kFixedUser, "The last Administrator cannot be deleted", "");
    soapxml::copyfield(r.response, kDeleteUsersResponse);
    return Outcome::respond;
  });
}

Outcome SetUser(Request& r) {
  const char* path = cgi::requestvariable("ONVIF_USERS");
  if (path == nullptr) return Outcome::respond;
  static User wanted[cgi::kMaxUsers];
  static bool haspassword[cgi::kMaxUsers];
  std::size_t count = 0;
  Elements users{operationbody("SetUser"), "User"};
  std::string_view element;
  while (users.next(&element) && count < cgi::kMaxUsers) {
    const Outcome o = readuser(r, element, wanted[count], &haspassword[count]);
    if (o != Outcome::nextpair) return o;
    ++count;
  }
  if (count == 0) return cgi::fault3(r, sub::kInvalidArgVal, subsub::kUsernameMissing, "Username not recognized", "");
  return update(r, path, [&](UserList& list) {
    for (std::size_t i = 0; i < count; ++i) {
      const int at = indexof(list, wanted[i].name);
      if (at < 0) return cgi::fault3(r, sub::kInvalidArgVal, subsub::kUsernameMissing, "Username not recognized", "");
      if (!haspassword[i]) soapxml::copyfield(wanted[i].password, list.users[at].password);
      list.users[at] = wanted[i];
    }
    if (administrators(list) == 0)
      return cgi::fault3(r, sub::kInvalidArgVal, subsub::kFixedUser, "The last Administrator cannot be demoted", "");
    soapxml::copyfield(r.response, kSetUserResponse);
    return Outcome::respond;
  });
}

}  // namespace device
