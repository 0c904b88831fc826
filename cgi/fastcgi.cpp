#include "cgi/fastcgi.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cgi/channel.h"
#include "cgi/dispatch.h"
#include "cgi/fcgirecord.h"
#include "cgi/intake.h"
#include "cgi/reset.h"

namespace fastcgi {

namespace {

using fcgi::Record;

// The parameters of one request, as sent; the web server's CGI variables
// and request headers are a few kilobytes.
constexpr std::size_t kParamsSize = 32768;
constexpr int kMaxVariables = 512;
// One FCGI_STDOUT record holds a whole response, so a response leaves in
// one write, together with the request's end (an empty FCGI_STDOUT and
// FCGI_END_REQUEST) when the request body has been read by then.
constexpr std::size_t kOutputContent = cgi::kResponseSize + 1024;
static_assert(kOutputContent <= fcgi::kMaxContent);
constexpr std::size_t kEndLength = 2 * fcgi::kHeaderLength + sizeof(fcgi::EndRequestBody);

struct Connection {
  int fd;
  bool closed;  // the web server closed it, or it failed, or its deadline passed
  long long deadline;  // when reading the current request ends, in monotonic milliseconds
  std::size_t start, end;  // unparsed bytes: in[start, end)
  unsigned char in[fcgi::kMaxRecord];
};

struct Variables {
  std::size_t rawlength;
  bool overflow;
  int count;
  // As sent, then decoded in place, each "name\0value\0": a decoded pair
  // is never longer than it was, since it spent at least two bytes on its
  // lengths, so it ends before the next pair begins.  (One buffer and one
  // table: what a request touches of them stays within a page or two.)
  unsigned char raw[kParamsSize];
  struct {
    const char* name;
    const char* value;
  } pair[kMaxVariables];
};

// The request being served.
struct Current {
  unsigned id;
  bool keepconn;
  bool paramsended;
  bool stdinended;
  const unsigned char* stdinpart;  // what is left of the last FCGI_STDIN record
  std::size_t stdinleft;
  bool outputbroken;  // a write failed: the rest is dropped
  std::size_t outlength;
  unsigned char out[fcgi::kHeaderLength + kOutputContent + kEndLength];
};

Connection connection;
Variables variables;

long long monotonicms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits until the connection has bytes to read: false when the deadline
// passed first (or poll failed).
bool readable() {
  for (;;) {
    const long long left = connection.deadline - monotonicms();
    if (left <= 0) return false;
    pollfd p{connection.fd, POLLIN, 0};
    const int n = ::poll(&p, 1, left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}
Current current;

bool sendall(const unsigned char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::send(connection.fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

void sendrecord(unsigned type, unsigned id, const void* content, std::size_t length) {
  unsigned char record[fcgi::kHeaderLength + 64];
  if (length > sizeof record - fcgi::kHeaderLength) return;
  fcgi::putheader(record, type, id, length);
  if (length > 0) std::memcpy(record + fcgi::kHeaderLength, content, length);
  if (!sendall(record, fcgi::kHeaderLength + length)) connection.closed = true;
}

void endrequest(unsigned id, int appstatus, unsigned protocolstatus) {
  fcgi::EndRequestBody body{};
  unsigned status = static_cast<unsigned>(appstatus);
  body.appstatus[0] = static_cast<std::uint8_t>(status >> 24);
  body.appstatus[1] = static_cast<std::uint8_t>(status >> 16);
  body.appstatus[2] = static_cast<std::uint8_t>(status >> 8);
  body.appstatus[3] = static_cast<std::uint8_t>(status);
  body.protocolstatus = static_cast<std::uint8_t>(protocolstatus);
  sendrecord(fcgi::kEndRequest, id, &body, sizeof body);
}

// The next whole record of the connection: 1, or 0 when the connection
// ended (closed, failed or not speaking FastCGI).  Without wait, -1 when no
// whole record is buffered yet (nothing is read then).
int nextrecord(Record* record, bool wait = true) {
  for (;;) {
    if (connection.closed) return 0;
    int n = fcgi::parserecord(connection.in + connection.start, connection.end - connection.start, record);
    if (n > 0) {
      connection.start += static_cast<std::size_t>(n);
      return 1;
    }
    if (n < 0) {
      connection.closed = true;
      return 0;
    }
    if (!wait) return -1;
    // A part of a record: move it to the front and read the rest.  The
    // buffer holds the largest record.
    if (connection.start > 0) {
      std::memmove(connection.in, connection.in + connection.start, connection.end - connection.start);
      connection.end -= connection.start;
      connection.start = 0;
    }
    if (!readable()) {
      connection.closed = true;
      return 0;
    }
    ssize_t got = ::read(connection.fd, connection.in + connection.end, sizeof connection.in - connection.end);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      connection.closed = true;
      return 0;
    }
    connection.end += static_cast<std::size_t>(got);
  }
}

// FCGI_GET_VALUES: one connection at a time, one request on it.
void answervalues(const Record& record) {
  static constexpr struct {
    const char* name;
    const char* value;
  } kValues[] = {{"FCGI_MAX_CONNS", "1"}, {"FCGI_MAX_REQS", "1"}, {"FCGI_MPXS_CONNS", "0"}};
  unsigned char reply[64];
  std::size_t length = 0;
  std::size_t at = 0;
  fcgi::Pair pair;
  while (at < record.contentlength) {
    long n = fcgi::parsepair(record.content + at, record.contentlength - at, &pair);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
    for (const auto& v : kValues) {
      std::size_t nl = std::strlen(v.name), vl = std::strlen(v.value);
      if (pair.namelength != nl || std::memcmp(pair.name, v.name, nl) != 0) continue;
      if (length + 2 + nl + vl > sizeof reply) continue;
      reply[length++] = static_cast<unsigned char>(nl);
      reply[length++] = static_cast<unsigned char>(vl);
      std::memcpy(reply + length, v.name, nl);
      std::memcpy(reply + length + nl, v.value, vl);
      length += nl + vl;
    }
  }
  sendrecord(fcgi::kGetValuesResult, 0, reply, length);
}

void appendparams(const Record& record) {
  if (record.contentlength == 0) {
    current.paramsended = true;
    return;
  }
  if (record.contentlength > sizeof variables.raw - variables.rawlength) {
    variables.overflow = true;
    return;
  }
  std::memcpy(variables.raw + variables.rawlength, record.content, record.contentlength);
  variables.rawlength += record.contentlength;
}

// Records of any phase.  Returns the record's type when it belongs to the
// request being served, else 0 (answered or ignored here).
unsigned dispatchrecord(const Record& record, bool active) {
  if (record.requestid == 0) {
    if (record.type == fcgi::kGetValues) {
      answervalues(record);
    } else {
      fcgi::UnknownTypeBody body{};
      body.type = static_cast<std::uint8_t>(record.type);
      sendrecord(fcgi::kUnknownType, 0, &body, sizeof body);
    }
    return 0;
  }
  if (record.type == fcgi::kBeginRequest) {
    if (active) {
      endrequest(record.requestid, 0, fcgi::kCantMpxConn);
      return 0;
    }
    return fcgi::kBeginRequest;
  }
  if (!active || record.requestid != current.id) return 0;
  return record.type;
}

// Waits for a request and its parameters.  Returns 1 for a request to
// serve, 0 when the connection ended first.
int beginrequest() {
  Record record;
  for (;;) {
    if (nextrecord(&record) == 0) return 0;
    if (dispatchrecord(record, false) != fcgi::kBeginRequest) continue;
    fcgi::BeginRequestBody body{};
    if (record.contentlength < sizeof body) {
      connection.closed = true;
      return 0;
    }
    std::memcpy(&body, record.content, sizeof body);
    unsigned role = static_cast<unsigned>(body.role[0]) << 8 | body.role[1];
    if (role != fcgi::kRoleResponder) {
      endrequest(record.requestid, 0, fcgi::kUnknownRole);
      continue;
    }
    current.id = record.requestid;
    current.keepconn = (body.flags & fcgi::kFlagKeepConn) != 0;
    break;
  }
  while (!current.paramsended) {
    if (nextrecord(&record) == 0) return 0;
    switch (dispatchrecord(record, true)) {
      case fcgi::kParams:
        appendparams(record);
        break;
      case fcgi::kStdin:
        // Stdin before the end of the parameters: kept for the body.
        current.paramsended = true;
        current.stdinpart = record.content;
        current.stdinleft = record.contentlength;
        current.stdinended = record.contentlength == 0;
        break;
      case fcgi::kAbortRequest:
        return 0;
      default:
        break;
    }
  }
  return 1;
}

// Splits the parameters into the variable table.  Returns false when they
// did not fit.
bool decodeparams() {
  if (variables.overflow) return false;
  std::size_t at = 0, out = 0;
  fcgi::Pair pair;
  while (at < variables.rawlength) {
    long n = fcgi::parsepair(variables.raw + at, variables.rawlength - at, &pair);
    if (n <= 0) break;  // a pair cut short ends the parameters
    at += static_cast<std::size_t>(n);
    if (variables.count == kMaxVariables) return false;
    // Moved towards the front: the copy never reaches a byte not read yet.
    char* name = reinterpret_cast<char*>(variables.raw) + out;
    std::memmove(name, pair.name, pair.namelength);
    name[pair.namelength] = 0;
    char* value = name + pair.namelength + 1;
    std::memmove(value, pair.value, pair.valuelength);
    value[pair.valuelength] = 0;
    out += pair.namelength + pair.valuelength + 2;
    variables.pair[variables.count].name = name;
    variables.pair[variables.count].value = value;
    ++variables.count;
  }
  return true;
}

// ---- the channel of a FastCGI request ----

// A record that arrived while the body is read: FCGI_STDIN content becomes
// what is read next (keep) or is dropped, an empty FCGI_STDIN or an abort
// ends the body; management records are answered.
void takebodyrecord(const Record& record, bool keep) {
  switch (dispatchrecord(record, true)) {
    case fcgi::kStdin:
      if (keep) {
        current.stdinpart = record.content;
        current.stdinleft = record.contentlength;
      }
      current.stdinended = record.contentlength == 0;
      break;
    case fcgi::kAbortRequest:
      current.stdinended = true;
      break;
    default:
      break;
  }
}

std::size_t readstdin(char* buffer, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    if (current.stdinleft > 0) {
      std::size_t n = length - got < current.stdinleft ? length - got : current.stdinleft;
      std::memcpy(buffer + got, current.stdinpart, n);
      current.stdinpart += n;
      current.stdinleft -= n;
      got += n;
      continue;
    }
    if (current.stdinended) break;
    Record record;
    if (nextrecord(&record) == 0) {
      current.stdinended = true;
      break;
    }
    takebodyrecord(record, true);
  }
  return got;
}

// The request's end: the empty FCGI_STDOUT that closes the output stream
// and FCGI_END_REQUEST with the exit status.
void putend(unsigned char* at, int status) {
  fcgi::putheader(at, fcgi::kStdout, current.id, 0);
  fcgi::EndRequestBody body{};
  body.appstatus[3] = static_cast<std::uint8_t>(status);
  body.protocolstatus = fcgi::kRequestComplete;
  fcgi::putheader(at + fcgi::kHeaderLength, fcgi::kEndRequest, current.id, sizeof body);
  std::memcpy(at + 2 * fcgi::kHeaderLength, &body, sizeof body);
}

// Sends the output written so far as one FCGI_STDOUT record, followed by
// the request's end when endstatus is not negative.
void sendrecords(int endstatus) {
  std::size_t length = 0;
  if (current.outlength > 0) {
    fcgi::putheader(current.out, fcgi::kStdout, current.id, current.outlength);
    length = fcgi::kHeaderLength + current.outlength;
  }
  if (endstatus >= 0) {
    putend(current.out + length, endstatus);
    length += kEndLength;
  }
  current.outlength = 0;
  if (length == 0 || current.outputbroken) return;
  if (!sendall(current.out, length)) current.outputbroken = true;
}

void sendoutput() { sendrecords(-1); }

// Drops the rest of the body as far as it is buffered already.  true when
// the body has ended.
bool dropbufferedstdin() {
  current.stdinleft = 0;
  while (!current.stdinended) {
    Record record;
    int n = nextrecord(&record, false);
    if (n < 0) return false;
    if (n == 0) {
      current.stdinended = true;
      break;
    }
    takebodyrecord(record, false);
  }
  return true;
}

void writestdout(const char* data, std::size_t length) {
  while (length > 0) {
    std::size_t room = kOutputContent - current.outlength;
    std::size_t n = length < room ? length : room;
    std::memcpy(current.out + fcgi::kHeaderLength + current.outlength, data, n);
    current.outlength += n;
    data += n;
    length -= n;
    if (current.outlength == kOutputContent) sendoutput();
  }
}

const char* parameter(const char* name) {
  for (int i = 0; i < variables.count; ++i)
    if (std::strcmp(variables.pair[i].name, name) == 0) return variables.pair[i].value;
  return nullptr;
}

constexpr cgi::Channel kRequestChannel = {
    readstdin,    // read
    writestdout,  // write
    sendoutput,   // flush
    parameter,    // variable
};

// ---- requests ----

struct sigaction sigtermatstart;

// Everything a request can leave behind, cleared before the next one: the
// request storage (buffers, fault record, Content-Type line, apply flag),
// the pair list with its texts, the SIGTERM disposition that emission
// changes around the scope notification, and this responder's own record.
//
// The request storage is cleared as far as the request wrote it
// (cgi/reset.h), not whole: memset of all ~49 KB each request was most of
// a small request's cost, and paged in all of it for good.  Handing its
// pages back with madvise(MADV_DONTNEED) instead was measured slower: each
// page a request touches then costs a page fault, about 10 us of system
// time a request for GetWsdlUrl.
void resetrequest(cgi::Request& r) {
  cgi::clearrequest(r);
  cgi::releasecgivars();
  ::sigaction(SIGTERM, &sigtermatstart, nullptr);
  current.id = 0;
  current.keepconn = false;
  current.paramsended = false;
  current.stdinended = false;
  current.stdinpart = nullptr;
  current.stdinleft = 0;
  current.outputbroken = false;
  current.outlength = 0;
  variables.rawlength = 0;
  variables.overflow = false;
  variables.count = 0;
}

// Serves the requests of one connection.  Returns how many it served.
long serveconnection(cgi::Request& r, long allowed) {
  long served = 0;
  while (served < allowed) {
    resetrequest(r);
    connection.deadline = monotonicms() + kReadDeadlineSeconds * 1000LL;
    if (beginrequest() == 0) break;
    if (!decodeparams()) {
      endrequest(current.id, 0, fcgi::kOverloaded);
      ++served;
      if (!current.keepconn) break;
      continue;
    }
    cgi::usechannel(&kRequestChannel);
    int status = cgi::run(r);
    // The rest of the body is read and dropped, so that a kept connection
    // is at the next request and a closed one is closed with nothing unread.
    // When it has arrived already (as good as always: the web server sends
    // the body with the parameters) the response and the request's end
    // leave in one write; otherwise the response goes first.
    if (!dropbufferedstdin()) {
      sendoutput();
      char sink[512];
      while (readstdin(sink, sizeof sink) > 0) {
      }
    }
    cgi::usechannel(nullptr);
    sendrecords(status & 0xff);
    if (current.outputbroken) connection.closed = true;
    ++served;
    if (!current.keepconn || connection.closed) break;
  }
  return served;
}

long requestlimit() {
  const char* text = std::getenv("ONVIF_FCGI_MAX_REQUESTS");
  long limit = text != nullptr ? std::atol(text) : 0;
  return limit > 0 ? limit : -1;
}

}  // namespace

bool islistening(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
  sockaddr_storage peer;
  socklen_t peerlength = sizeof peer;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerlength) != 0 && errno == ENOTCONN;
}

int serve(int listener, cgi::Request& r) {
  cgi::followwrites(r);
  ::sigaction(SIGTERM, nullptr, &sigtermatstart);
  long left = requestlimit();
  while (left != 0) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory, or no listening socket: the web
      // server starts a fresh process.
      return 1;
    }
    connection.fd = fd;
    connection.closed = false;
    connection.start = connection.end = 0;
    long served = serveconnection(r, left < 0 ? 0x7FFFFFFFL : left);
    ::close(fd);
    if (left > 0) left = served < left ? left - served : 0;
  }
  return 0;
}

}  // namespace fastcgi
