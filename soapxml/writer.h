// Bounded formatting into a fixed buffer.
//
// Every append is all or nothing: a text that does not fit whole leaves the
// buffer as it was, sets truncated() and returns false.  The buffer always
// stays zero-terminated, so a list can stop at the last whole entry.
//
// The formatter knows the conversions the templates use:
//   %s    a text: escaped for where it stands in the template (element
//         content or a quoted attribute value), see soapxml/xmltext.h
//   %.*s  the same, at most the given number of bytes of it
//   %-s   a markup fragment built before (whole elements): copied unchanged
//   %d %u a signed or unsigned decimal
//   %%    a percent sign
// Any other conversion fails the append.  Texts inserted with put() are
// copied unchanged.
//
// print<kTemplate>(...) writes a template that is a constant known at build
// time: the compiler splits it into its steps and checks the arguments
// against its conversions, so that writing it does not read it again.
// printf() reads its template as it writes.  Both write the same bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "soapxml/template.h"

#include "soapxml/extent.h"

namespace soapxml {

// One argument of a conversion.
struct Argument {
  const char* text;
  int number;
  unsigned unsignednumber;
};

inline Argument argument(const char* text) { return Argument{text, 0, 0}; }
inline Argument argument(int number) { return Argument{nullptr, number, 0}; }
inline Argument argument(unsigned number) { return Argument{nullptr, 0, number}; }

template <typename T>
constexpr ArgKind argkind() {
  using U = std::decay_t<T>;
  if constexpr (std::is_same_v<U, int>) return ArgKind::number;
  else if constexpr (std::is_same_v<U, unsigned>) return ArgKind::unsignednumber;
  else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return ArgKind::text;
  else return ArgKind::none;
}

class Writer {
 public:
  Writer(char* buf, std::size_t cap) : buf_(buf), cap_(cap), len_(strnlen(buf, cap)) {
    if (len_ == cap_) len_ = 0, buf_[0] = 0;
  }
  template <std::size_t N>
  explicit Writer(char (&buf)[N]) : Writer(buf, N) {}
  // Reports how far it wrote (soapxml/extent.h); a failed append may have
  // written anywhere in the room before it took its text back.
  ~Writer() { notewritten(buf_, truncated_ ? cap_ : len_); }

  bool put(std::string_view s);
  [[gnu::format(printf, 2, 3)]] bool printf(const char* fmt, ...);
  bool vprintf(const char* fmt, va_list ap);

  template <const char* Template, typename... A>
  bool print(const A&... a) {
    static_assert(templatelength(Template) < 65536, "a template is shorter than 64 KiB");
    static constexpr long kCount = stepcount(Template);
    static_assert(kCount >= 0, "the template holds a conversion the writer does not know");
    static constexpr Steps<(kCount > 0 ? kCount : 1)> kSteps = compile<(kCount > 0 ? kCount : 1)>(Template);
    static constexpr ArgKind kKinds[] = {argkind<A>()..., ArgKind::none};
    static_assert(argumentsmatch(kSteps, kKinds, sizeof...(A)), "the arguments do not match the template");
    const Argument args[] = {argument(a)..., Argument{}, Argument{}};
    return run(Template, kSteps.step, static_cast<std::size_t>(kCount), args);
  }

  std::size_t length() const { return len_; }
  std::size_t capacity() const { return cap_; }
  bool truncated() const { return truncated_; }
  const char* data() const { return buf_; }

 private:
  bool run(const char* fmt, const Step* steps, std::size_t count, const Argument* args);
  // Leaves the buffer as it was at `start`.
  bool rewind(std::size_t start);

  char* buf_;
  std::size_t cap_;
  std::size_t len_;
  bool truncated_ = false;
};

// Formats into buf from its start (the previous content is replaced).
// Returns the length written, or -1 when the text does not fit whole
// (buf is then left empty).
[[gnu::format(printf, 3, 4)]] int formatinto(char* buf, std::size_t cap, const char* fmt, ...);

// A document whose envelope start `head` is shared by several templates:
// head (copied) and then fmt, formatted, into buf from its start.  As
// formatinto: the length, or -1 and buf empty when the document does not
// fit whole.  A fixed body is the fragment of "%-s".
[[gnu::format(printf, 4, 5)]] int formatdocument(char* buf, std::size_t cap, const char* head, const char* fmt, ...);

// Copies text into a fixed field, cut to the field's width less one, and
// zero-fills the rest of the field.
void copyfield(char* field, std::size_t width, std::string_view text);
template <std::size_t N>
inline void copyfield(char (&field)[N], std::string_view text) { copyfield(field, N, text); }

// A received text field that may lack its terminating zero, as at most its
// width less one characters.
template <std::size_t N>
inline std::string_view fieldtext(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N - 1));
}

}  // namespace soapxml

namespace soapxml {

// Ends a received text field at its width less one, in place, so that it can
// be printed with %s whatever the daemon sent.
template <std::size_t N>
inline const char* fieldstr(char (&field)[N]) {
  field[N - 1] = 0;
  return field;
}

}  // namespace soapxml
