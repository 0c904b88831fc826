#include "cgi/channel.h"

#include <cstdio>
#include <cstdlib>

namespace cgi {

namespace {

std::size_t stdinread(char* buffer, std::size_t length) { return std::fread(buffer, 1, length, stdin); }
void stdoutwrite(const char* data, std::size_t length) { std::fwrite(data, 1, length, stdout); }
void stdoutflush() { std::fflush(stdout); }
const char* environmentvariable(const char* name) { return std::getenv(name); }

constexpr Channel kProcessChannel = {
    stdinread,            // read
    stdoutwrite,          // write
    stdoutflush,          // flush
    environmentvariable,  // variable
};

const Channel* current = &kProcessChannel;

}  // namespace

void usechannel(const Channel* channel) { current = channel != nullptr ? channel : &kProcessChannel; }

std::size_t readinput(char* buffer, std::size_t length) { return current->read(buffer, length); }
void writeoutput(const char* data, std::size_t length) { current->write(data, length); }
void flushoutput() { current->flush(); }
const char* requestvariable(const char* name) { return current->variable(name); }

}  // namespace cgi
