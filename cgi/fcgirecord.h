// FastCGI records (protocol version 1): the wire layout, and the parsers for
// records and name-value pairs that the responder reads with.
//
// Every record is an 8-byte header (version, type, request id, content
// length, padding length, reserved; numbers big-endian), the content and
// the padding.  Name-value pairs carry each length in one byte when it is
// below 128, otherwise in four with the top bit set.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fcgi {

inline constexpr unsigned kVersion = 1;
inline constexpr std::size_t kHeaderLength = 8;
inline constexpr std::size_t kMaxContent = 65535;
inline constexpr std::size_t kMaxPadding = 255;
inline constexpr std::size_t kMaxRecord = kHeaderLength + kMaxContent + kMaxPadding;

enum RecordType : std::uint8_t {
  kBeginRequest = 1,
  kAbortRequest = 2,
  kEndRequest = 3,
  kParams = 4,
  kStdin = 5,
  kStdout = 6,
  kStderr = 7,
  kData = 8,
  kGetValues = 9,
  kGetValuesResult = 10,
  kUnknownType = 11,
};

inline constexpr unsigned kRoleResponder = 1;
inline constexpr unsigned kFlagKeepConn = 1;

enum ProtocolStatus : std::uint8_t {
  kRequestComplete = 0,
  kCantMpxConn = 1,
  kOverloaded = 2,
  kUnknownRole = 3,
};

struct RecordHeader {
  std::uint8_t version;
  std::uint8_t type;
  std::uint8_t requestid[2];
  std::uint8_t contentlength[2];
  std::uint8_t paddinglength;
  std::uint8_t reserved;
};
static_assert(sizeof(RecordHeader) == kHeaderLength);
static_assert(offsetof(RecordHeader, requestid) == 2);
static_assert(offsetof(RecordHeader, contentlength) == 4);
static_assert(offsetof(RecordHeader, paddinglength) == 6);

struct BeginRequestBody {
  std::uint8_t role[2];
  std::uint8_t flags;
  std::uint8_t reserved[5];
};
static_assert(sizeof(BeginRequestBody) == 8);
static_assert(offsetof(BeginRequestBody, flags) == 2);

struct EndRequestBody {
  std::uint8_t appstatus[4];
  std::uint8_t protocolstatus;
  std::uint8_t reserved[3];
};
static_assert(sizeof(EndRequestBody) == 8);
static_assert(offsetof(EndRequestBody, protocolstatus) == 4);

struct UnknownTypeBody {
  std::uint8_t type;
  std::uint8_t reserved[7];
};
static_assert(sizeof(UnknownTypeBody) == 8);

// One record as it stands in a buffer.
struct Record {
  unsigned type;
  unsigned requestid;
  const unsigned char* content;
  std::size_t contentlength;
};

// Parses the record at the start of data[0, length).  Returns the bytes it
// takes (header, content and padding), 0 when the buffer holds only part of
// it, or -1 when the header is not a version 1 header.
int parserecord(const unsigned char* data, std::size_t length, Record* record);

// One name-value pair; the texts are not terminated.
struct Pair {
  const unsigned char* name;
  std::size_t namelength;
  const unsigned char* value;
  std::size_t valuelength;
};

// Parses the pair at the start of data[0, length).  Returns the bytes it
// takes, or 0 when the buffer holds only part of it.
long parsepair(const unsigned char* data, std::size_t length, Pair* pair);

// Writes a record header for content of the given length (at most
// kMaxContent), without padding.
void putheader(unsigned char* out, unsigned type, unsigned requestid, std::size_t contentlength);

}  // namespace fcgi
