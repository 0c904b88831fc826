/* In a cross build: starts one target program under the emulator, with
   exactly the arguments and the environment this launcher was given.  The
   build compiles it for this machine with a header forced in (-include)
   that defines LAUNCH_COMMAND: the emulator command and the program, as
   string literals, each followed by a comma.

   A shell script would not do: the shell adds variables to the environment
   and reorders it.  qemu-user hands the guest its environment in reverse
   order, so the launcher passes it on reversed and the program sees it as
   given. */
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifndef LAUNCH_COMMAND
#error "LAUNCH_COMMAND is not defined"
#endif

extern char** environ;

int main(int argc, char** argv) {
  static char* const command[] = {LAUNCH_COMMAND};
  enum { kCommandWords = sizeof command / sizeof command[0] };
  char* args[kCommandWords + (argc > 0 ? argc : 1)];
  int n = 0;
  for (int i = 0; i < kCommandWords; ++i) args[n++] = command[i];
  for (int i = 1; i < argc; ++i) args[n++] = argv[i];
  args[n] = NULL;

  int count = 0;
  while (environ[count] != NULL) ++count;
  char* env[count + 1];
  for (int i = 0; i < count; ++i) env[i] = environ[count - 1 - i];
  env[count] = NULL;

  execve(args[0], args, env);
  fprintf(stderr, "cannot execute %s: %s\n", args[0], strerror(errno));
  return 127;
}
