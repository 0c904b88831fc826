// Byte-exact text in test data, and bytes shown to people.
//
// Golden case files write data with escapes so that CR, LF and other
// invisible bytes are explicit: the file's own line ends are not data.
//
//   \r  CR      \n  LF      \t  TAB      \\  backslash      \xHH  any byte
//
// Any other character after a backslash is an error, and so is a backslash
// at the end of the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

// Decodes the escapes of text and appends the bytes to out.  Returns false
// with a message (naming the column, counted from 1) on a bad escape.
bool unescape(std::string_view text, std::string* out, std::string* error);

// Hex bytes separated by blanks, "00 1f A0"; also accepts runs without
// blanks ("001fa0").  Appends to out.
bool parsehex(std::string_view text, std::string* out, std::string* error);

// Integer in decimal or 0x-hex, with an optional minus sign, within
// [min, max].  No octal: "010" is ten.
bool parseinteger(std::string_view text, long long min, long long max, long long* value);

// The bytes on one line, every byte that is not printable ASCII escaped as
// above (so CR and LF show as \r and \n).
std::string visible(std::string_view bytes);

// The bytes in the syntax of a case-file text section: escaped as visible()
// does, with a line break after every \n and between the elements of long
// XML lines, so that the result can be read and, once checked, pasted into
// a case file.
std::string casetext(std::string_view bytes);

// "00 1f a0 ..." with a line break every 16 bytes, each line indented by
// indent and prefixed with its offset.
std::string hexdump(std::string_view bytes, std::string_view indent);

}  // namespace testsupport
