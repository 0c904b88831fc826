// The CGI is built without exceptions, yet a few library members it uses
// (string_view::substr among them) report a bad argument by throwing.  Here
// those reports end the program at once, as an exception that nothing
// catches would, so that the static link takes none of the library's
// exception machinery: no exception classes, no unwinder tables to search,
// and no emergency exception pool allocated before main.
//
// These are the reporting functions of the library's one object file that
// holds them all; defining all of them keeps that file out of the link
// (defining only some would clash with it the day another one is needed).
// Linked into the CGI only: the tests keep the library's own.
#include <cstdlib>
#include <stdexcept>

namespace std {

void __throw_bad_exception() { std::abort(); }
void __throw_bad_alloc() { std::abort(); }
void __throw_bad_array_new_length() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_length_error(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }

}  // namespace std
