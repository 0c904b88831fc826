// The template language of the writer, read one step at a time.
//
// A template is literal markup with conversions (see soapxml/writer.h).
// nextstep() reads it: the same function splits a template at run time
// (Writer::printf) and, for a template known at build time, into a table of
// steps the compiler builds (Writer::print<T>), so that writing such a
// template does not read it again.
#pragma once

#include <cstddef>

#include "soapxml/xmltext.h"

namespace soapxml {

// A step is a run of literal template bytes and the conversion after it.
enum class StepKind : unsigned char {
  none,            // the run ends the template
  text,            // %s: a text, escaped for `context`
  bounded,         // %.*s: the same, at most an int's worth of bytes (the int comes first)
  markup,          // %-s: a fragment, copied
  boundedmarkup,   // %-.*s: the same, at most an int's worth of bytes (the int comes first)
  signednumber,    // %d
  unsignednumber,  // %u
  percent,         // %%
  invalid,         // a conversion the writer does not know
};

// Templates are shorter than 64 KiB.
struct Step {
  unsigned short at;  // the literal run: template bytes [at, at + length)
  unsigned short length;
  StepKind kind;        // the conversion after it
  unsigned char context;  // where a text conversion stands (a TextContext)
  unsigned char taken;  // arguments the conversion takes
};

// Where a conversion at `at` stands in the template `fmt`: in element
// content, or inside a tag (then in a quoted attribute value, or between
// attributes, where only a quoted value can hold text).  The template is
// read back to the nearest '<' or '>', then forward through that tag.
// Inserted markup is whole elements and changes nothing of this.
constexpr TextContext contextat(const char* fmt, std::size_t at) {
  std::size_t open = at;
  while (open > 0 && fmt[open - 1] != '<' && fmt[open - 1] != '>') --open;
  if (open == 0 || fmt[open - 1] == '>') return TextContext::content;
  char quote = 0;
  for (std::size_t p = open; p < at; ++p) {
    if (quote == 0 && (fmt[p] == '"' || fmt[p] == '\'')) quote = fmt[p];
    else if (fmt[p] == quote) quote = 0;
  }
  return quote == '\'' ? TextContext::singlequoted : TextContext::doublequoted;
}

// The step that begins at fmt[i]; returns where the next one begins, or
// 0 after the last step (a run that ends the template, or a conversion the
// writer does not know).
constexpr std::size_t nextstep(const char* fmt, std::size_t i, Step* step) {
  std::size_t n = 0;
  if (__builtin_is_constant_evaluated()) {
    while (fmt[i + n] != 0 && fmt[i + n] != '%') ++n;
  } else {
    const char* next = __builtin_strchr(fmt + i, '%');
    n = next != nullptr ? static_cast<std::size_t>(next - (fmt + i)) : __builtin_strlen(fmt + i);
  }
  *step = Step{static_cast<unsigned short>(i), static_cast<unsigned short>(n), StepKind::none, 0, 0};
  std::size_t p = i + n;
  if (fmt[p] == 0) return 0;
  const std::size_t conversion = p++;
  const bool markup = fmt[p] == '-';
  if (markup) ++p;
  const bool bounded = fmt[p] == '.' && fmt[p + 1] == '*';
  if (bounded) p += 2;
  StepKind kind = StepKind::invalid;
  unsigned char taken = 1;
  switch (fmt[p]) {
    case 's':
      kind = markup ? (bounded ? StepKind::boundedmarkup : StepKind::markup)
                    : (bounded ? StepKind::bounded : StepKind::text);
      taken = bounded ? 2 : 1;
      break;
    case 'd':
      if (!markup && !bounded) kind = StepKind::signednumber;
      break;
    case 'u':
      if (!markup && !bounded) kind = StepKind::unsignednumber;
      break;
    case '%':
      if (!markup && !bounded) kind = StepKind::percent, taken = 0;
      break;
    default: break;
  }
  step->kind = kind;
  step->taken = taken;
  if (kind == StepKind::text || kind == StepKind::bounded)
    step->context = static_cast<unsigned char>(contextat(fmt, conversion));
  return kind == StepKind::invalid ? 0 : p + 1;
}

// The length of a template, its terminating zero excluded.
constexpr std::size_t templatelength(const char* fmt) {
  std::size_t n = 0;
  while (fmt[n] != 0) ++n;
  return n;
}

// The number of steps of a template; -1 when it holds a conversion the
// writer does not know.
constexpr long stepcount(const char* fmt) {
  long count = 0;
  Step step{};
  for (std::size_t i = 0;;) {
    i = nextstep(fmt, i, &step);
    if (step.kind == StepKind::invalid) return -1;
    ++count;
    if (i == 0) return count;
  }
}

// A template's steps, built by the compiler.
template <std::size_t N>
struct Steps {
  Step step[N];
};

template <std::size_t N>
constexpr Steps<N> compile(const char* fmt) {
  Steps<N> steps{};
  std::size_t i = 0;
  for (std::size_t k = 0; k < N; ++k) i = nextstep(fmt, i, &steps.step[k]);
  return steps;
}

// What a step takes from the arguments.
enum class ArgKind : unsigned char { none, text, number, unsignednumber };

// The kinds of the arguments a conversion takes.
constexpr void argumentsof(StepKind kind, ArgKind* first, ArgKind* second) {
  *first = *second = ArgKind::none;
  switch (kind) {
    case StepKind::text:
    case StepKind::markup: *first = ArgKind::text; break;
    case StepKind::bounded:
    case StepKind::boundedmarkup: *first = ArgKind::number, *second = ArgKind::text; break;
    case StepKind::signednumber: *first = ArgKind::number; break;
    case StepKind::unsignednumber: *first = ArgKind::unsignednumber; break;
    default: break;
  }
}

// Whether the arguments kinds[0..n) are what the steps take, in order.
template <std::size_t N>
constexpr bool argumentsmatch(const Steps<N>& steps, const ArgKind* kinds, std::size_t n) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < N; ++i) {
    ArgKind want[2] = {};
    argumentsof(steps.step[i].kind, &want[0], &want[1]);
    for (int j = 0; j < steps.step[i].taken; ++j, ++k)
      if (k >= n || kinds[k] != want[j]) return false;
  }
  return k == n;
}

}  // namespace soapxml
