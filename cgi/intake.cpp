#include "cgi/intake.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cgi/channel.h"

namespace cgi {

namespace {

// The diagnostics go to standard error (the web server's error log):
// standard output carries the response alone.
void diagnostic(const char* line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
}

char* copytext(const char* begin, std::size_t length) {
  char* p = static_cast<char*>(std::malloc(length + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, begin, length);
  p[length] = 0;
  return p;
}

int hexvalue(unsigned char c) { return c > 64 ? (c & ~0x20) - 55 : c - 48; }

constexpr std::size_t kPieceBlock = 256;

// The input and its pieces, which intake frees once the pairs are made
// (or when it gives up half-way: a responder lives on after a failed
// request, so nothing allocated may be left behind).
void freepieces(char* input, char** piece, std::size_t pieces) {
  for (std::size_t i = 0; i < pieces; ++i) std::free(piece[i]);
  std::free(piece);
  std::free(input);
}

// The list getcgivars returned last, for releasecgivars.
char** lastlist = nullptr;
// The request's input as it arrived, for rawrequest, and the copy made of
// it (freed with the list).
const char* raw = "";
char* keptraw = nullptr;

}  // namespace

const char* rawrequest() { return raw; }

const char* cgigetenv(const char* name) {
  const char* v = requestvariable(name);
  return v != nullptr ? v : "(NULL)";
}

int atoisat(const char* s) {
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

void unescapeinplace(char* text) {
  // Everything before the first '%' stays where it is.
  char* out = std::strchr(text, '%');
  if (out == nullptr) return;
  for (const char* in = out; *in != 0; ++in, ++out) {
    *out = *in;
    if (*in == '%' && in[1] != 0 && in[2] != 0) {
      int byte = 16 * hexvalue(static_cast<unsigned char>(in[1])) + hexvalue(static_cast<unsigned char>(in[2]));
      *out = static_cast<char>(byte & 0xFF);
      in += 2;
    }
  }
  *out = 0;
}

char** getcgivars(Form form) {
  raw = "";
  const char* method = cgigetenv("REQUEST_METHOD");
  char* input = nullptr;

  if (std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0) {
    const char* query = cgigetenv("QUERY_STRING");
    input = copytext(query, std::strlen(query));
    if (input == nullptr) {
      diagnostic("getcgivars(): Could not malloc for cgiinput.");
      return nullptr;
    }
  } else if (std::strcmp(method, "POST") == 0) {
    int length = atoisat(cgigetenv("CONTENT_LENGTH"));
    if (length < 0) {
      diagnostic("getcgivars(): Invalid Content-Length was sent with the POST request.");
      return nullptr;
    }
    if (length == 0) {
      diagnostic("getcgivars(): No Content-Length was sent with the POST request.");
      return nullptr;
    }
    input = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (input == nullptr) {
      diagnostic("getcgivars(): Could not malloc for cgiinput.");
      return nullptr;
    }
    std::size_t got = readinput(input, static_cast<std::size_t>(length));
    if (got != static_cast<std::size_t>(length)) {
      // Only the bytes that arrived are shown; the rest of the buffer was never written.
      input[got] = 0;
      std::fprintf(stderr, "Couldn't read CGI input from STDIN.~~~ %d %s.\n", length, input);
      std::free(input);
      return nullptr;
    }
    input[length] = 0;
    if (form == Form::standard) {
      // One SOAP document, as it arrived: the pair list holds it alone.
      char** pairs = static_cast<char**>(std::malloc(3 * sizeof(char*)));
      char* name = copytext("", 0);
      if (pairs == nullptr || name == nullptr) {
        diagnostic("getcgivars(): Could not malloc for cgiinput.");
        std::free(name);
        std::free(pairs);
        std::free(input);
        return nullptr;
      }
      pairs[0] = name;
      pairs[1] = input;
      pairs[2] = nullptr;
      lastlist = pairs;
      raw = input;
      return pairs;
    }
  } else {
    diagnostic("getcgivars(): unsupported REQUEST_METHOD");
    return nullptr;
  }

  // Credentials hold Base64 texts, which the decoding below would change.
  char* kept = copytext(input, std::strlen(input));
  if (kept == nullptr) {
    diagnostic("getcgivars(): Could not malloc for cgiinput.");
    std::free(input);
    return nullptr;
  }
  raw = keptraw = kept;

  for (char* p = std::strchr(input, '+'); p != nullptr; p = std::strchr(p + 1, '+')) *p = ' ';

  // Split at '&'; empty pieces are skipped.  The piece list always keeps
  // room for its closing null entry.
  std::size_t pieces = 0;
  char** piece = static_cast<char**>(std::malloc(kPieceBlock * sizeof(char*)));
  if (piece == nullptr) {
    diagnostic("getcgivars(): Could not malloc for cgiinput.");
    std::free(input);
    return nullptr;
  }
  for (char* p = input; *p != 0;) {
    if (*p == '&') {
      ++p;
      continue;
    }
    char* end = std::strchr(p, '&');
    std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    piece[pieces] = copytext(p, n);
    if (piece[pieces] == nullptr) {
      diagnostic("getcgivars(): Could not malloc for cgiinput.");
      freepieces(input, piece, pieces);
      return nullptr;
    }
    ++pieces;
    if (pieces % kPieceBlock == 0) {
      char** grown = static_cast<char**>(std::realloc(piece, (pieces + kPieceBlock) * sizeof(char*)));
      if (grown == nullptr) {
        diagnostic("getcgivars(): Could not malloc for cgiinput.");
        freepieces(input, piece, pieces);
        return nullptr;
      }
      piece = grown;
    }
    p += n;
  }
  piece[pieces] = nullptr;

  char** pairs = static_cast<char**>(std::malloc((2 * pieces + 1) * sizeof(char*)));
  if (pairs == nullptr) {
    diagnostic("getcgivars(): Could not malloc for cgiinput.");
    freepieces(input, piece, pieces);
    return nullptr;
  }
  for (std::size_t i = 0; i < pieces; ++i) {
    char* eq = std::strchr(piece[i], '=');
    std::size_t namelength = eq != nullptr ? static_cast<std::size_t>(eq - piece[i]) : std::strlen(piece[i]);
    const char* value = eq != nullptr ? eq + 1 : "";
    pairs[2 * i + 1] = copytext(value, std::strlen(value));
    pairs[2 * i] = copytext(piece[i], namelength);
    if (pairs[2 * i] == nullptr || pairs[2 * i + 1] == nullptr) {
      diagnostic("getcgivars(): Could not malloc for cgiinput.");
      for (std::size_t j = 0; j <= 2 * i + 1; ++j) std::free(pairs[j]);
      std::free(pairs);
      freepieces(input, piece, pieces);
      return nullptr;
    }
    unescapeinplace(pairs[2 * i + 1]);
    unescapeinplace(pairs[2 * i]);
  }
  pairs[2 * pieces] = nullptr;

  freepieces(input, piece, pieces);
  lastlist = pairs;
  return pairs;
}

void releasecgivars() {
  std::free(keptraw);
  keptraw = nullptr;
  raw = "";
  if (lastlist == nullptr) return;
  for (char** p = lastlist; *p != nullptr; p += 2) {
    std::free(p[0]);
    std::free(p[1]);
  }
  std::free(lastlist);
  lastlist = nullptr;
}

}  // namespace cgi
