/* The benchmark's yardstick: a CGI that does nothing but print a fixed
   response.  bench/run builds it statically, once per response it stands
   beside, with -include of a header that defines kResponse as those bytes. */
#include <unistd.h>

int main(void) {
  const char* p = kResponse;
  size_t left = sizeof kResponse;
  while (left > 0) {
    ssize_t n = write(1, p, left);
    if (n <= 0) return 1;
    p += n;
    left -= (size_t)n;
  }
  return 0;
}
