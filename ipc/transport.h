// Client transport of the configuration daemon.
//
// One exchange is one TCP connection to 127.0.0.1:7654: a 16-byte header and
// the request record go out, a 16-byte header and the response record come
// back, and the connection is closed.  The header has the same layout in both
// directions, every field 32-bit little-endian:
//
//   offset 0   magic    0x13572468 (a response with any other value is refused)
//   offset 4   command  the command code (not examined in a response)
//   offset 8   length   payload bytes that follow the header
//   offset 12  reserved 0 (not examined in a response)
//
// The whole exchange (connect, send, receive) is bounded by one deadline of
// kExchangeTimeoutMs; a daemon that accepts and then stays silent costs at
// most that long.  Writing to a connection the daemon has closed gives an
// error result, never SIGPIPE.
#pragma once

#include <cstdint>

namespace ipc {

inline constexpr std::uint32_t kMagic = 0x13572468;

inline constexpr int kHeaderSize = 16;
inline constexpr int kMagicOffset = 0;
inline constexpr int kCommandOffset = 4;
inline constexpr int kLengthOffset = 8;
inline constexpr int kReservedOffset = 12;

// Request payloads of this size or more are refused before connecting.
inline constexpr int kRequestLimit = 4096;

// One deadline for connect, send and receive together.
inline constexpr int kExchangeTimeoutMs = 5000;

// Milliseconds on the monotonic clock; deadlines are expressed in it.
std::int64_t monotonicms();

// The exchanges of one request.  An exchange has failed when the
// connection or a send failed, no complete header with the right magic
// arrived in time, the announced length is negative or above the response
// capacity (of a call that receives a record), or the payload was cut
// short; a header with length 0 is an answer.  After a failure, and after
// closeexchanges(), every further ipcrequest of the request fails at once
// without connecting.  A request waits for the daemon kExchangeTimeoutMs
// in all: each exchange may take what the request's earlier exchanges left
// of it (the time between exchanges is not counted).
//
// newrequest() starts a request: nothing failed, nothing closed, no
// deadline yet.
void newrequest();
// Whether an exchange of the current request has failed.
bool exchangefailed();
// No further exchange in the current request (a refused request value).
void closeexchanges();

// The client call whose exchange comes next (a KV_ name, see ipc/kvcall.h);
// ipcrequest takes it and forgets it.
void namecall(const char* call);

// Called at the first failed exchange of a request (the later ones fail at
// once and are not reported): the call's name (nullptr for an unnamed
// exchange), its command code, the ipcrequest result and errno as the
// failure left it (0 when it says nothing).  None by default; a program
// that wants a line per failed request sets one.
using FailureReport = void (*)(const char* call, int command, int result, int error);
void reportfailures(FailureReport report);

}  // namespace ipc

// Results of ipcrequest.
inline constexpr int kIpcNoResponse = 0;     // sent, but no usable response arrived (or a header of length 0)
inline constexpr int kIpcTooLong = -1;       // request length 4096 or more (or unusable); nothing sent
inline constexpr int kIpcNoSocket = -2;      // the socket cannot be created
inline constexpr int kIpcNoConnection = -3;  // the daemon cannot be reached
inline constexpr int kIpcHeaderNotSent = -4;
inline constexpr int kIpcPayloadNotSent = -5;
inline constexpr int kIpcClosed = -6;        // the request makes no further exchange (see newrequest)

// One exchange with the daemon.  request may be null when requestlength is
// 0; response may be null when capacity is 0.  Returns the response payload
// length N > 0 when N bytes arrived completely into response, otherwise one
// of the results above.  A response longer than capacity, of length 0, with
// a wrong magic, cut short or late is "no usable response" and its payload
// is not read.  A negative requestlength, or a positive one without a
// request record, is refused like an over-long request.
int ipcrequest(int command, const void* request, int requestlength, void* response, int capacity);

// Sends length bytes.  Returns length, -1 on failure (including the
// deadline passing), 0 when the arguments are unusable (no data, negative
// socket, length 0 or less).  EINTR and EAGAIN are retried after 1 ms, at
// most 501 times in one call.  deadline is on ipc::monotonicms(); a negative
// deadline means kExchangeTimeoutMs from the start of this call.
int ipcsendall(int socket, const void* data, int length, std::int64_t deadline = -1);

// Receives into buffer.  With wanted > 0 it reads until wanted bytes have
// arrived (never more than bufferlength: a wanted length above the buffer
// ends with a short count); with wanted <= 0 it returns after the first read
// of at most bufferlength bytes.  Returns the count received, or -1 for no
// buffer, a socket of 0 or less, a buffer length of 0 or less, the peer
// closing (also after some bytes), a connection reset, another error or the
// deadline passing.  EINTR and EAGAIN are retried every 10 ms; after 2000
// consecutive ones the count so far is returned.  deadline as for ipcsendall.
int ipcrecvall(int socket, void* buffer, int bufferlength, int wanted, std::int64_t deadline = -1);
