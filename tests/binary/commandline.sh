#!/usr/bin/env bash
# commandline.sh VERSION [EMULATOR WORDS...] -- PROGRAM...: every program
# answers --version with one line "NAME VERSION" (the project's version),
# --help with its usage on standard output, and an unknown option with
# "unknown option X" and the usage on standard error; exit 0, 0, 2.
# device_service takes arguments only from a shell: started as a CGI
# (REQUEST_METHOD set) it answers the request whatever its arguments.
set -uo pipefail
version=$1
shift
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
shift
status=0
fail() { echo "FAIL: $*"; status=1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

for program in "$@"; do
  name=$(basename "$program")
  run() { "${emulator[@]}" "$program" "$@" >"$dir/out" 2>"$dir/err" </dev/null; }

  run --version; rc=$?
  [ $rc -eq 0 ] || fail "$name --version exits $rc"
  [ "$(cat "$dir/out")" = "$name $version" ] || fail "$name --version prints '$(cat "$dir/out")', not '$name $version'"

  run --help; rc=$?
  [ $rc -eq 0 ] || fail "$name --help exits $rc"
  head -1 "$dir/out" | grep -q "^usage: $name " || fail "$name --help does not start with its usage: $(head -1 "$dir/out")"
  grep -q -- '--version' "$dir/out" || fail "$name --help does not name --version"

  run --no-such-option; rc=$?
  [ $rc -eq 2 ] || fail "$name --no-such-option exits $rc, not 2"
  grep -q "^$name: unknown option --no-such-option\$" "$dir/err" || fail "$name does not say 'unknown option --no-such-option': $(head -1 "$dir/err")"
  grep -q "^usage: $name " "$dir/err" || fail "$name prints no usage after an unknown option"
  [ -s "$dir/out" ] && fail "$name writes to standard output after an unknown option"
  echo "$name: --version, --help and an unknown option answered"
done

# A CGI query without '=' may reach a CGI as arguments: it is no option.
for program in "$@"; do
  [ "$(basename "$program")" = device_service ] || continue
  REQUEST_METHOD=GET QUERY_STRING=--version GATEWAY_INTERFACE=CGI/1.1 \
    "${emulator[@]}" "$program" --version >"$dir/out" 2>"$dir/err" </dev/null
  rc=$?
  [ $rc -eq 0 ] || fail "device_service as a CGI with an argument exits $rc"
  grep -q 'GetWsdlUrlResponse' "$dir/out" || fail "device_service as a CGI with an argument does not answer the request: $(head -c 200 "$dir/out")"
  grep -q "device_service $version" "$dir/out" && fail "device_service as a CGI printed its version"
  echo "device_service: started as a CGI, its arguments are not options"
done
exit $status
