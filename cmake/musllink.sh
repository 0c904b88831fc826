#!/usr/bin/env bash
# The link of a program on musl: musllink.sh LAST... -- COMMAND...
# runs the compiler's link COMMAND with the words LAST after everything it
# holds (the C library, libgcc and the closing start-up objects must follow
# every library the program links, whatever CMake puts on the line).
set -euo pipefail
last=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  last+=("$1")
  shift
done
[ $# -gt 0 ] || { echo "musllink.sh: no -- before the link command" >&2; exit 2; }
shift
exec "$@" "${last[@]}"
