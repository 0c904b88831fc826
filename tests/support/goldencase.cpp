/*
 * Reads a test case written as text with [section] headers into a GoldenCase, and reports how a
 * program's actual output and frames differ from it. parsecase drives a Parser, which hands each
 * line to the handler of the current section; replies and frames may run over several lines, so
 * they are held open until the next one, a new section or the end of the text closes them. Checks
 * that span sections run last, in finish. comparetext and compareframes return an empty string for
 * a match and readable text otherwise, while showframes writes received frames in the syntax the
 * parser reads.
 */
#include "tests/support/goldencase.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

#include "tests/support/recordtext.h"
#include "tests/support/textescape.h"

namespace testsupport {

namespace {

using records::RecordInfo;

const char* const kSections[] = {"description", "env", "stdin", "daemon", "stdout", "frames", "options"};

bool isblank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isblank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isblank(s.back())) s.remove_suffix(1);
  return s;
}

// The results are views into s, so its text must outlive them. A run of blanks separates once, and
// a blank string gives no words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isblank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isblank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool isname(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// A payload under construction: a record image with assignments, or hex.
struct Payload {
  // At most one of record and hex is set. With neither there is no payload to continue, and
  // payloadline refuses indented lines.
  const RecordInfo* record = nullptr;
  bool hex = false;
  std::string bytes;
};

// Good for one run, since its state accumulates and is not reset. It holds string views into the
// text passed to run, which therefore has to stay alive until run returns.
class Parser {
 public:
  explicit Parser(GoldenCase* c) : c_(c) {}
  bool run(std::string_view text, std::string* error) {
    bool ok = parse(text) && finish();
    if (!ok) *error = error_;
    return ok;
  }

 private:
  bool parse(std::string_view text);
  // Returns false so that callers can write return fail(...). The message names line_, so a check
  // made later than the line it is about has to set line_ back first.
  bool fail(const std::string& what) {
    error_ = "line " + std::to_string(line_) + ": " + what;
    return false;
  }
  bool textline(std::string_view l, std::string* out);
  bool stdoutline(std::string_view l);
  bool envline(std::string_view l);
  bool payloadline(std::string_view l, Payload* p);  // continuation of a reply or frame
  bool startpayload(const std::vector<std::string_view>& w, std::size_t at, Payload* p, std::vector<std::string_view>* rest);
  bool daemonline(std::string_view l);
  bool frameline(std::string_view l);
  bool optionline(std::string_view l);
  bool finishreply();
  bool finishframe();
  bool finish();

  GoldenCase* c_;
  int line_ = 0;
  std::string error_;
  std::string section_;
  std::set<std::string> seen_;
  std::set<std::string> unset_;
  // Offset in expectedout at which \L stood, or npos without one. The number can be worked out
  // only when the whole expected output is known, so finish inserts it.
  std::size_t lengthmark_ = std::string::npos;
  int lengthmarkline_ = 0;

  // A reply stays open because indented lines may still add to its payload; finishreply then
  // completes it and adds it to the case.
  bool replyopen_ = false;
  ScriptedReply reply_;
  Payload replypayload_;
  // Settings wait here until the reply closes, because size and short refer to the finished
  // payload.
  std::vector<std::string_view> replymods_;
  int replyline_ = 0;

  bool frameopen_ = false;
  ExpectedFrame frame_;
  Payload framepayload_;
};

bool Parser::textline(std::string_view l, std::string* out) {
  if (!l.empty() && isblank(l.back())) return fail("a blank at the end of a line is invisible: write it as \\x20 or \\t");
  std::string e;
  if (!unescape(l, out, &e)) return fail(e);
  return true;
}

// Like textline, with \L: the decimal byte count of what follows the first
// empty line (\r\n\r\n) of the expected output.
bool Parser::stdoutline(std::string_view l) {
  if (!l.empty() && isblank(l.back())) return fail("a blank at the end of a line is invisible: write it as \\x20 or \\t");
  std::string e;
  std::size_t piece = 0;
  // Stops one byte early because an escape needs a second character; a lone backslash at the end
  // is left for unescape to judge.
  for (std::size_t i = 0; i + 1 < l.size(); ++i) {
    if (l[i] != '\\') continue;
    if (l[i + 1] == 'L') {
      // The text before the marker is converted first, so the size of expectedout is then the
      // marker's place in the final bytes, not in the escaped source.
      if (!unescape(l.substr(piece, i - piece), &c_->expectedout, &e)) return fail(e);
      if (lengthmark_ != std::string::npos) return fail("\\L may be used once");
      lengthmark_ = c_->expectedout.size();
      lengthmarkline_ = line_;
      piece = i + 2;
    }
    ++i;  // skip the escaped character, so \\L is a backslash and an L
  }
  if (!unescape(l.substr(piece), &c_->expectedout, &e)) return fail(e);
  return true;
}

bool Parser::envline(std::string_view l) {
  std::vector<std::string_view> w = words(l);
  if (w.size() == 2 && w[0] == "unset") {
    if (!isname(w[1])) return fail("'" + std::string(w[1]) + "' is not a variable name");
    unset_.insert(std::string(w[1]));
    return true;
  }
  // The first '=' splits, so A=b=c sets A to b=c. Nothing is trimmed: in "A = b" the name would be
  // "A " and is refused.
  std::size_t eq = l.find('=');
  if (eq == std::string_view::npos) return fail("expected NAME=value or 'unset NAME'");
  std::string name(l.substr(0, eq));
  if (!isname(name)) return fail("'" + name + "' is not a variable name");
  for (const auto& [n, v] : c_->env)
    if (n == name) return fail(name + " is set twice");
  std::string value;
  if (!textline(l.substr(eq + 1), &value)) return false;
  c_->env.emplace_back(name, value);
  return true;
}

// "record NAME" or "hex HH ..." (or nothing: no payload) at w[at]; the
// words after it go to rest.
bool Parser::startpayload(const std::vector<std::string_view>& w, std::size_t at, Payload* p,
                          std::vector<std::string_view>* rest) {
  *p = Payload{};
  rest->clear();
  if (at < w.size() && w[at] == "record") {
    if (at + 1 >= w.size()) return fail("record needs a record name");
    p->record = records::findrecord(w[at + 1]);
    if (!p->record) return fail("no record is named " + std::string(w[at + 1]));
    // The image starts as zeros at the record's full size and the indented lines assign into it,
    // so bytes that no line assigns stay zero.
    p->bytes.assign(p->record->size, '\0');
    rest->assign(w.begin() + static_cast<std::ptrdiff_t>(at + 2), w.end());
    return true;
  }
  if (at < w.size() && w[at] == "hex") {
    p->hex = true;
    for (std::size_t i = at + 1; i < w.size(); ++i) {
      // A word with '=' is a setting, not hex digits: "hex 01 02 size=8" gives two bytes and
      // leaves size=8 in rest.
      if (w[i].find('=') != std::string_view::npos) {
        rest->push_back(w[i]);
        continue;
      }
      std::string e;
      if (!parsehex(w[i], &p->bytes, &e)) return fail(e);
    }
    return true;
  }
  // Neither keyword: the words go back untouched, and frameline reports them as unexpected.
  rest->assign(w.begin() + static_cast<std::ptrdiff_t>(at), w.end());
  return true;
}

bool Parser::payloadline(std::string_view l, Payload* p) {
  std::string e;
  if (p->record) {
    if (!l.empty() && isblank(l.back())) return fail("a blank at the end of a line is invisible: write it as \\x20");
    if (!assignfield(*p->record, l, &p->bytes, &e)) return fail(e);
    return true;
  }
  if (p->hex) {
    if (!parsehex(trim(l), &p->bytes, &e)) return fail(e);
    return true;
  }
  return fail("an indented line continues a record or hex payload, and there is none above");
}

bool Parser::finishreply() {
  if (!replyopen_) return true;
  replyopen_ = false;
  // Errors in the settings should name the line of the reply, not the later line that closed it.
  // The current line is put back on success; a failure ends the parse, so there it does not
  // matter.
  int here = line_;
  line_ = replyline_;
  Reply& r = reply_.reply;
  r.payload = replypayload_.bytes;
  for (std::string_view m : replymods_) {
    std::size_t eq = m.find('=');
    std::string key(m.substr(0, eq));
    std::string_view value = eq == std::string_view::npos ? std::string_view() : m.substr(eq + 1);
    long long v = 0;
    // Yields false with the error already set when value is no number from min to max; otherwise v
    // holds it.
    auto number = [&](long long min, long long max) {
      return parseinteger(value, min, max, &v) || fail(key + "=" + std::string(value) + " is not a number in range");
    };
    if (key == "magic") {
      if (!number(0, UINT32_MAX)) return false;
      r.magic = static_cast<std::uint32_t>(v);
    } else if (key == "command") {
      if (!number(0, UINT32_MAX)) return false;
      r.command = static_cast<std::uint32_t>(v);
    } else if (key == "length") {
      // Takes both the signed and the unsigned spelling of a 32-bit word: -1 and 4294967295 store
      // the same length.
      if (!number(INT32_MIN, UINT32_MAX)) return false;
      r.length = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    } else if (key == "reserved") {
      if (!number(0, UINT32_MAX)) return false;
      r.reserved = static_cast<std::uint32_t>(v);
    } else if (key == "size") {
      if (!number(0, 1 << 20)) return false;
      // Cuts the payload or fills it up with zeros: "hex 01 02 size=4" gives 01 02 00 00.
      r.payload.resize(static_cast<std::size_t>(v), '\0');
    } else if (key == "short") {
      if (!number(0, 1 << 20)) return false;
      r.cut = static_cast<std::size_t>(v);
    } else if (key == "fragments") {
      if (!number(1, 1 << 20)) return false;
      r.fragment = static_cast<std::size_t>(v);
    } else if (key == "delay") {
      if (!number(0, 1000)) return false;
      r.delayms = static_cast<int>(v);
    } else {
      return fail("unknown reply setting '" + key + "' (known: magic length command reserved size short fragments delay)");
    }
  }
  // Checked after the loop so that size= counts wherever it stands in the line. Of a payload of 4
  // bytes, short=3 is accepted and short=4 refused; an empty payload accepts no short at all.
  if (r.cut && *r.cut >= r.payload.size()) {
    return fail("short=" + std::to_string(*r.cut) + " must be less than the payload's " +
                std::to_string(r.payload.size()) + " bytes (use length= to announce more)");
  }
  c_->replies.push_back(reply_);
  line_ = here;
  return true;
}

bool Parser::daemonline(std::string_view l) {
  // parse skips blank lines before it calls this, so l has a first character and, further down, w
  // has a first word.
  if (isblank(l.front())) {
    if (!replyopen_) return fail("an indented line continues a reply, and there is none above");
    return payloadline(l, &replypayload_);
  }
  // A line that is not indented ends the reply above it, and that reply's settings are checked
  // now.
  if (!finishreply()) return false;
  std::vector<std::string_view> w = words(l);
  if (w.size() == 1 && w[0] == "absent") {
    c_->nodaemon = true;
    return true;
  }
  if (w[0] != "reply" || w.size() < 3) return fail("expected 'reply COMMAND KIND ...' or 'absent'");
  long long cmd = 0;
  if (!parseinteger(w[1], 0, UINT32_MAX, &cmd)) return fail("'" + std::string(w[1]) + "' is not a command code");
  reply_ = ScriptedReply{};
  reply_.command = static_cast<std::uint32_t>(cmd);
  reply_.line = line_;
  replyline_ = line_;
  std::string_view kind = w[2];
  if (kind == "close" || kind == "silence") {
    if (w.size() > 3) return fail(std::string(kind) + " takes no settings");
    reply_.reply = kind == "close" ? Reply::closeconnection() : Reply::silent();
    // Whatever the reply before this one left has to go, or finishreply would apply its payload
    // and settings here. The empty payload also makes payloadline refuse indented lines below.
    replypayload_ = Payload{};
    replymods_.clear();
  } else if (kind == "empty") {
    replypayload_ = Payload{};
    replymods_.assign(w.begin() + 3, w.end());
  } else if (kind == "record" || kind == "hex") {
    if (!startpayload(w, 2, &replypayload_, &replymods_)) return false;
  } else {
    return fail("unknown reply kind '" + std::string(kind) + "' (known: record hex empty close silence)");
  }
  // finishreply splits each setting at its '=', so stray words are turned away here.
  for (std::string_view m : replymods_)
    if (m.find('=') == std::string_view::npos) return fail("'" + std::string(m) + "' is not a setting (key=value)");
  replyopen_ = true;
  return true;
}

// Cannot fail; it returns bool so that it chains with finishreply. Clearing frameopen_ keeps a
// second call from adding the frame twice.
bool Parser::finishframe() {
  if (!frameopen_) return true;
  frameopen_ = false;
  frame_.record = framepayload_.record;
  frame_.payload = framepayload_.bytes;
  c_->frames.push_back(frame_);
  return true;
}

bool Parser::frameline(std::string_view l) {
  if (isblank(l.front())) {
    if (!frameopen_) return fail("an indented line continues a frame, and there is none above");
    return payloadline(l, &framepayload_);
  }
  finishframe();
  std::vector<std::string_view> w = words(l);
  if (w[0] != "frame" || w.size() < 2) return fail("expected 'frame COMMAND [record NAME | hex HH ...]'");
  long long cmd = 0;
  if (!parseinteger(w[1], 0, UINT32_MAX, &cmd)) return fail("'" + std::string(w[1]) + "' is not a command code");
  // Starts from a fresh frame so that nothing carries over from the one before. With no record or
  // hex after the command, the payload expected is empty.
  frame_ = ExpectedFrame{};
  frame_.command = static_cast<std::uint32_t>(cmd);
  frame_.line = line_;
  std::vector<std::string_view> rest;
  if (!startpayload(w, 2, &framepayload_, &rest)) return false;
  if (!rest.empty()) return fail("unexpected '" + std::string(rest[0]) + "' in a frame line");
  frameopen_ = true;
  return true;
}

bool Parser::optionline(std::string_view l) {
  std::size_t eq = l.find('=');
  if (eq == std::string_view::npos) return fail("expected 'timeout = SECONDS' or 'exit = STATUS'");
  std::string_view key = trim(l.substr(0, eq));
  // Blanks around the '=' are allowed here, unlike in [env], where they would become part of the
  // name or value.
  std::string_view value = trim(l.substr(eq + 1));
  long long v = 0;
  if (key == "timeout") {
    if (!parseinteger(value, 1, 600, &v)) return fail("timeout must be 1 to 600 seconds");
    c_->timeoutseconds = static_cast<int>(v);
  } else if (key == "exit") {
    if (!parseinteger(value, 0, 255, &v)) return fail("exit must be 0 to 255");
    c_->exitstatus = static_cast<int>(v);
  } else {
    return fail("unknown option '" + std::string(key) + "' (known: timeout exit)");
  }
  return true;
}

bool Parser::parse(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view l = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // A line end that closes the text does not start another, empty line.
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line_;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);  // a file saved with CR LF line ends
    // Comes before the section is looked at, so a # in the first column drops the line in [stdin]
    // and [stdout] too. An indented # is ordinary content.
    if (!l.empty() && l[0] == '#') continue;

    // Only lower-case letters between the brackets make a header. [Note] or [x1] is content, but a
    // content line such as [abc] is taken for a header and stops the parse as an unknown section.
    if (l.size() > 2 && l.front() == '[' && l.back() == ']' &&
        std::all_of(l.begin() + 1, l.end() - 1, [](char c) { return c >= 'a' && c <= 'z'; })) {
      std::string name(l.substr(1, l.size() - 2));
      if (std::find(std::begin(kSections), std::end(kSections), name) == std::end(kSections))
        return fail("unknown section [" + name + "]");
      if (!seen_.insert(name).second) return fail("section [" + name + "] appears twice");
      // The open reply or frame belongs to the section being left, so it is closed before section_
      // changes.
      if (!finishreply() || !finishframe()) return false;
      section_ = name;
      // The header alone counts as input, so an empty [stdin] stands for a body of 0 bytes, and
      // finish sets CONTENT_LENGTH to 0 unless [env] says otherwise.
      if (name == "stdin") c_->hasinput = true;
      continue;
    }
    // Applies in each section: an empty line in [stdin] or [stdout] adds nothing to the text, and
    // line ends wanted there have to be written as escapes.
    if (trim(l).empty()) continue;

    bool ok = true;
    if (section_.empty()) {
      ok = fail("text before the first section");
    } else if (section_ == "description") {
      if (!c_->description.empty()) c_->description += ' ';
      c_->description += std::string(trim(l));
    } else if (section_ == "env") {
      ok = envline(l);
    } else if (section_ == "stdin") {
      ok = textline(l, &c_->input);
    } else if (section_ == "stdout") {
      ok = stdoutline(l);
    } else if (section_ == "daemon") {
      ok = daemonline(l);
    } else if (section_ == "frames") {
      ok = frameline(l);
    } else if (section_ == "options") {
      ok = optionline(l);
    }
    if (!ok) return false;
  }
  // Errors that finish finds about the case as a whole then name the line after the last one.
  ++line_;
  return true;
}

bool Parser::finish() {
  // The last reply or frame has no following line to close it, and the checks below need the
  // complete lists.
  if (!finishreply() || !finishframe()) return false;
  if (c_->description.empty()) return fail("the case has no [description]");
  if (!seen_.count("stdout")) return fail("the case has no [stdout]");
  if (c_->nodaemon && !c_->replies.empty()) return fail("[daemon] says absent and scripts replies");
  if (c_->nodaemon && !c_->frames.empty()) return fail("[daemon] says absent and [frames] expects frames");
  if (lengthmark_ != std::string::npos) {
    std::size_t blank = c_->expectedout.find("\r\n\r\n", lengthmark_);
    if (blank == std::string::npos) {
      line_ = lengthmarkline_;
      return fail("\\L needs an empty line (\\r\\n\\r\\n) after it");
    }
    // The 4 is the empty line itself. For "Content-Length: ", the marker, \r\n\r\n and hello, the
    // text has 25 bytes and blank is 16, so 25 - 16 - 4 inserts 5. The digits go in ahead of the
    // empty line and do not change the count.
    c_->expectedout.insert(lengthmark_, std::to_string(c_->expectedout.size() - blank - 4));
  }
  bool haslength = std::any_of(c_->env.begin(), c_->env.end(), [](const auto& v) { return v.first == "CONTENT_LENGTH"; });
  // Setting CONTENT_LENGTH keeps the value given, even one that does not fit the input; unsetting
  // it leaves it out. With neither, a case with [stdin] gets the size of its input.
  if (unset_.count("CONTENT_LENGTH") && haslength) return fail("CONTENT_LENGTH is both set and unset");
  if (c_->hasinput && !haslength && !unset_.count("CONTENT_LENGTH"))
    c_->env.emplace_back("CONTENT_LENGTH", std::to_string(c_->input.size()));
  return true;
}

// Puts 32 bytes on a row: 40 bytes give 32 after first and 8 on a second row behind indent. With
// an indent of blanks the rows read back as continuation lines of a hex payload.
std::string hexlines(std::string_view bytes, const std::string& first, const std::string& indent) {
  std::string out = first;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    if (i > 0 && i % 32 == 0) out += "\n" + indent;
    else if (i > 0 || !first.empty()) out += ' ';
    out += buf;
  }
  return out;
}

std::string describeexpected(const ExpectedFrame& e) {
  std::string s = "command " + std::to_string(e.command);
  if (e.record) return s + " with " + e.record->name + " (" + std::to_string(e.payload.size()) + " bytes)";
  if (e.payload.empty()) return s + " without payload";
  return s + " with " + std::to_string(e.payload.size()) + " payload bytes";
}

}  // namespace

// Replaces what out held. After a failure out may be partly filled, and error names the line; on
// success error is left alone.
bool parsecase(std::string_view text, GoldenCase* out, std::string* error) {
  *out = GoldenCase{};
  Parser p(out);
  return p.run(text, error);
}

std::string comparetext(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  // Ends as the length of the common start. If one text is the beginning of the other, that is the
  // length of the shorter one.
  std::size_t d = 0;
  while (d < expected.size() && d < actual.size() && expected[d] == actual[d]) ++d;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(d), '\n'));
  std::size_t linestart = expected.substr(0, d).rfind('\n');
  std::size_t column = d - (linestart == std::string_view::npos ? 0 : linestart + 1) + 1;
  std::size_t from = d > 60 ? d - 60 : 0;
  // The caret is placed by the displayed width of the common start, since visible may show a byte
  // as several characters. That start is the same in both texts, so one caret serves both rows.
  std::string lead = visible(expected.substr(from, d - from));
  auto around = [&](std::string_view t) {
    // Shows up to 60 bytes on either side of the difference. from is at most d, and d is at most
    // the length of either text, so substr stays in range.
    return (from > 0 ? "..." : "") + visible(t.substr(from, d - from + 60)) + (d + 60 < t.size() ? "..." : "");
  };
  std::string out = "first difference at byte " + std::to_string(d) + " (line " + std::to_string(line) +
                    ", column " + std::to_string(column) + "); expected " + std::to_string(expected.size()) +
                    " bytes, got " + std::to_string(actual.size()) + "\n";
  out += "  expected: " + around(expected) + "\n";
  out += "  actual:   " + around(actual) + "\n";
  out += "            " + std::string((from > 0 ? 3 : 0) + lead.size(), ' ') + "^\n";
  out += "actual output, in case-file syntax:\n" + (actual.empty() ? "(nothing)" : casetext(actual)) + "\n";
  return out;
}

// Pairs frames by position and does not realign them: if the first frame is missing, the second is
// compared with the first expected one. Frames that match add nothing to the result.
std::string compareframes(const std::vector<ExpectedFrame>& expected, const std::vector<Frame>& actual) {
  std::string out;
  std::size_t n = std::max(expected.size(), actual.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string head = "frame " + std::to_string(i + 1);
    if (i < expected.size()) head += " (case line " + std::to_string(expected[i].line) + ")";
    if (i >= actual.size()) {
      out += head + ": missing; expected " + describeexpected(expected[i]) + "\n";
      continue;
    }
    const Frame& a = actual[i];
    if (i >= expected.size()) {
      out += head + ": not expected; got " + describeheader(a) + "\n";
      if (!a.problem.empty()) out += "  " + a.problem + "\n";
      continue;
    }
    const ExpectedFrame& e = expected[i];
    // Gathers the findings for one frame so that a single run shows them together.
    std::vector<std::string> problems;
    if (!a.problem.empty()) problems.push_back(a.problem);
    if (a.command != e.command)
      problems.push_back("command " + std::to_string(a.command) + ", expected " + std::to_string(e.command));
    // Magic, reserved word, length and payload are compared just for a complete frame; the problem
    // text, the command and trailing bytes are reported either way.
    if (a.complete) {
      if (a.magic != kIpcMagic) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "magic 0x%08x, expected 0x%08x", a.magic, kIpcMagic);
        problems.push_back(buf);
      }
      if (a.reserved != 0) problems.push_back("reserved word " + std::to_string(a.reserved) + ", expected 0");
      if (a.length != static_cast<std::int32_t>(e.payload.size()))
        problems.push_back("length field " + std::to_string(a.length) + ", expected " + std::to_string(e.payload.size()));
      if (a.payload != e.payload) {
        // Field names help only if both images have the record's layout, so payloads of different
        // size are shown as hex instead.
        if (e.record && a.payload.size() == e.payload.size()) {
          problems.push_back(std::string(e.record->name) + " differs:");
          for (const std::string& l : comparerecords(*e.record, e.payload, a.payload)) problems.push_back("  " + l);
        } else if (a.payload.size() == e.payload.size()) {
          // The loop needs no bound: the sizes are equal and the contents differ, so it meets a
          // differing byte before the end.
          std::size_t d = 0;
          while (a.payload[d] == e.payload[d]) ++d;
          problems.push_back("payload differs first at byte " + std::to_string(d));
          problems.push_back("expected payload:\n" + hexdump(e.payload, "    "));
          problems.push_back("actual payload:\n" + hexdump(a.payload, "    "));
        } else if (!a.payload.empty()) {
          problems.push_back("actual payload:\n" + hexdump(a.payload, "    "));
        }
      }
    }
    if (!a.trailing.empty())
      problems.push_back(std::to_string(a.trailing.size()) + " bytes sent after the announced payload:\n" +
                         hexdump(a.trailing, "    "));
    if (problems.empty()) continue;
    out += head + ": expected " + describeexpected(e) + "; got " + describeheader(a) + "\n";
    for (const std::string& p : problems) out += "  " + p + "\n";
  }
  return out;
}

// Writes lines meant for a [frames] section. What that syntax cannot express, such as a wrong
// magic or extra bytes, goes into lines starting with #, which the parser skips.
std::string showframes(const std::vector<Frame>& actual, const std::vector<ExpectedFrame>& expected) {
  std::string out;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const Frame& a = actual[i];
    if (!a.problem.empty()) out += "# " + a.problem + "\n";
    if (a.magic != kIpcMagic || a.reserved != 0 || a.length != static_cast<std::int32_t>(a.payload.size()))
      out += "# header: " + describeheader(a) + "\n";
    std::string head = "frame " + std::to_string(a.command);
    // A received frame does not say which record it carries, so the name comes from the expected
    // frame at the same position, and is used only if the size fits. Otherwise the payload is
    // written as hex.
    const RecordInfo* rec = i < expected.size() ? expected[i].record : nullptr;
    if (rec && a.payload.size() == rec->size) {
      out += head + " record " + rec->name + "\n";
      for (const std::string& l : describerecord(*rec, a.payload)) out += "  " + l + "\n";
    } else if (a.payload.empty()) {
      out += head + "\n";
    } else {
      out += hexlines(a.payload, head + " hex", "  ") + "\n";
    }
    if (!a.trailing.empty()) out += "# then " + std::to_string(a.trailing.size()) + " more bytes\n";
  }
  return out;
}

}  // namespace testsupport
