// The four exchange shapes of the catalogue, for the kv_*.cpp files only.
//
// Each takes its command row as a template argument, so that a call can
// only use the code and sizes of its own row and a record of the wrong size
// does not compile.
#pragma once

#include "ipc/catalogue.h"
#include "ipc/transport.h"

namespace kv {

template <const Command& C, typename R>
int get(R* rec) {
  static_assert(C.direction == Direction::get, "not a get command");
  static_assert(sizeof(R) == static_cast<std::size_t>(C.response), "record size differs from the catalogue");
  ipc::namecall(C.name);
  return ipcrequest(C.code, nullptr, 0, rec, C.response);
}

template <const Command& C, typename R>
int set(const R* rec) {
  static_assert(C.direction == Direction::set, "not a set command");
  static_assert(sizeof(R) == static_cast<std::size_t>(C.request), "record size differs from the catalogue");
  ipc::namecall(C.name);
  return ipcrequest(C.code, rec, C.request, nullptr, 0);
}

template <const Command& C, typename R>
int exchange(R* rec) {
  static_assert(C.direction == Direction::exchange, "not an exchange command");
  static_assert(sizeof(R) == static_cast<std::size_t>(C.request), "record size differs from the catalogue");
  ipc::namecall(C.name);
  return ipcrequest(C.code, rec, C.request, rec, C.response);
}

template <const Command& C>
int signal() {
  static_assert(C.direction == Direction::signal, "not a signal command");
  ipc::namecall(C.name);
  return ipcrequest(C.code, nullptr, 0, nullptr, 0);
}

// List protocol: the selector goes out in the record, the reply's
// continuation word comes back.  Only a complete record carries one.
template <const Command& C, typename R>
int list(R* rec, int selector) {
  rec->selector = selector;
  if (exchange<C>(rec) != C.response) return 0;
  return rec->continuation;
}

// Result conventions shared by many calls.
inline int c0(int) { return 0; }
inline int c1(int result) { return result > 0 ? 0 : -1; }

}  // namespace kv
