/* The benchmark's FastCGI web server, as far as counting one request's
 * instructions needs one: starts a program with a listening Unix socket as
 * its standard input (as lighttpd's mod_fastcgi does) and sends it the same
 * request COUNT times, a new connection each, as lighttpd does.  The first
 * response's FCGI_STDOUT goes to standard output, so that the caller can
 * compare it with the CGI's.
 *
 *   fcgiclient COUNT BODYFILE [NAME=VALUE...] PROGRAM [ARGUMENTS...]
 *
 * The parameters are REQUEST_METHOD=POST, CONTENT_LENGTH and CONTENT_TYPE,
 * the variables the benchmark gives the CGI, and each NAME=VALUE given
 * (the variables the benchmark sets beside them, ONVIF_FORM).  Exits 0 when every request
 * ended with FCGI_END_REQUEST and the program then exited with status 0;
 * the program's CPU time (user and system) goes to standard error. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

enum { kHeader = 8, kBeginRequest = 1, kEndRequest = 3, kParams = 4, kStdin = 5, kStdout = 6 };

static unsigned char request[70000];
static size_t requestlength;

static void record(unsigned type, const void* content, size_t length) {
  unsigned char* h = request + requestlength;
  if (length > 65535 || requestlength + kHeader + length > sizeof request) {
    fprintf(stderr, "fcgiclient: request too long\n");
    exit(2);
  }
  h[0] = 1;
  h[1] = (unsigned char)type;
  h[2] = 0;
  h[3] = 1; /* request id 1 */
  h[4] = (unsigned char)(length >> 8);
  h[5] = (unsigned char)length;
  h[6] = h[7] = 0;
  memcpy(h + kHeader, content, length);
  requestlength += kHeader + length;
}

static size_t pair(unsigned char* out, const char* name, const char* value) {
  size_t n = strlen(name), v = strlen(value);
  out[0] = (unsigned char)n; /* every name and value here is shorter than 128 */
  out[1] = (unsigned char)v;
  memcpy(out + 2, name, n);
  memcpy(out + 2 + n, value, v);
  return 2 + n + v;
}

static int sendall(int fd, const unsigned char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    data += n;
    length -= (size_t)n;
  }
  return 0;
}

/* Reads one request's records; the FCGI_STDOUT content goes to out when it
 * is not NULL.  Returns 0 once FCGI_END_REQUEST arrived. */
static int readresponse(int fd, FILE* out) {
  static unsigned char buffer[1 << 17];
  size_t have = 0;
  for (;;) {
    while (have >= kHeader) {
      size_t content = (size_t)buffer[4] << 8 | buffer[5];
      size_t whole = kHeader + content + buffer[6];
      if (have < whole) break;
      if (buffer[1] == kStdout && out != NULL) fwrite(buffer + kHeader, 1, content, out);
      if (buffer[1] == kEndRequest) return 0;
      memmove(buffer, buffer + whole, have - whole);
      have -= whole;
    }
    ssize_t n = read(fd, buffer + have, sizeof buffer - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    have += (size_t)n;
  }
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: fcgiclient COUNT BODYFILE [NAME=VALUE...] PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  int program = 3; /* the first argument that is no NAME=VALUE */
  while (program < argc && strchr(argv[program], '=') != NULL) ++program;
  if (program == argc) {
    fprintf(stderr, "fcgiclient: no program\n");
    return 2;
  }
  long count = atol(argv[1]);
  static unsigned char body[60000];
  FILE* f = fopen(argv[2], "rb");
  if (f == NULL) {
    perror(argv[2]);
    return 2;
  }
  size_t bodylength = fread(body, 1, sizeof body, f);
  fclose(f);

  unsigned char begin[8] = {0, 1 /* responder */, 0 /* close the connection */, 0, 0, 0, 0, 0};
  record(kBeginRequest, begin, sizeof begin);
  unsigned char params[512];
  char length[32];
  snprintf(length, sizeof length, "%zu", bodylength);
  size_t p = pair(params, "REQUEST_METHOD", "POST");
  p += pair(params + p, "CONTENT_LENGTH", length);
  p += pair(params + p, "CONTENT_TYPE", "application/soap+xml; charset=utf-8");
  for (int i = 3; i < program; ++i) {
    char* eq = strchr(argv[i], '=');
    *eq = 0;
    if (strlen(argv[i]) > 127 || strlen(eq + 1) > 127 || p + 2 + strlen(argv[i]) + strlen(eq + 1) > sizeof params) {
      fprintf(stderr, "fcgiclient: parameter %s too long\n", argv[i]);
      return 2;
    }
    p += pair(params + p, argv[i], eq + 1);
  }
  record(kParams, params, p);
  record(kParams, "", 0);
  record(kStdin, body, bodylength);
  record(kStdin, "", 0);

  char dir[4096];
  const char* tmp = getenv("TMPDIR");
  snprintf(dir, sizeof dir, "%s/fcgiclient.XXXXXX", tmp != NULL && tmp[0] != 0 ? tmp : "/tmp");
  if (mkdtemp(dir) == NULL) {
    perror("mkdtemp");
    return 2;
  }
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (strlen(dir) + sizeof "/socket" > sizeof address.sun_path) {
    fprintf(stderr, "fcgiclient: %s is too long for a socket path\n", dir);
    return 2;
  }
  memcpy(address.sun_path, dir, strlen(dir));
  memcpy(address.sun_path + strlen(dir), "/socket", sizeof "/socket");
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (listener < 0 || bind(listener, (struct sockaddr*)&address, sizeof address) != 0 || listen(listener, 16) != 0) {
    perror("fcgiclient: listening socket");
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(listener, 0);
    close(listener);
    execvp(argv[program], argv + program);
    perror(argv[program]);
    _exit(127);
  }
  close(listener);

  int failed = 0;
  for (long i = 0; i < count && !failed; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0 ||
        sendall(fd, request, requestlength) != 0 || readresponse(fd, i == 0 ? stdout : NULL) != 0) {
      fprintf(stderr, "fcgiclient: request %ld failed\n", i + 1);
      failed = 1;
    }
    if (fd >= 0) close(fd);
  }
  if (failed) kill(child, SIGTERM);
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  wait4(child, &status, 0, &usage);
  fprintf(stderr, "responder cpu: user %ld us, system %ld us\n",
          (long)usage.ru_utime.tv_sec * 1000000L + (long)usage.ru_utime.tv_usec,
          (long)usage.ru_stime.tv_sec * 1000000L + (long)usage.ru_stime.tv_usec);
  unlink(address.sun_path);
  rmdir(dir);
  if (failed) return 1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
