// How far the toolkit's writers wrote into a few watched buffers.
//
// A program that serves one request after another from the same buffers
// clears them in between; clearing only what a request wrote needs to know
// how far that was, also where a text was later cut (buf[0] = 0) or
// replaced by a shorter one, which leaves the old bytes behind its new end.
// Every writer here (Writer and so formatinto, copyfield, replaceall,
// getxmlvalue, getxmlattribute) reports what it may have written; a report
// outside the watched buffers changes nothing.
#pragma once

#include <cstddef>

namespace soapxml {

struct Extent {
  char* begin;
  std::size_t size;
  // From begin, the bytes that may be other than zero; what lies past them
  // is as the owner left it.
  std::size_t written;
};

// The buffers to watch from now on (the array stays the caller's), or none:
// nullptr, 0.
void watchextents(Extent* extents, std::size_t count);

// [at, at + length) may have been written.
void notewritten(const char* at, std::size_t length);

}  // namespace soapxml
