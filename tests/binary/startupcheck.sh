#!/usr/bin/env bash
# startupcheck.sh READELF NM PROGRAM: PROGRAM is statically linked, carries
# no iostreams, and has no initialiser of namespace-scope objects, so that
# nothing but the C library's own start-up runs before main.
set -uo pipefail
readelf=$1 nm=$2 program=$3
status=0

if "$readelf" -l "$program" | grep -q 'program interpreter'; then
  echo "$program is dynamically linked:"
  "$readelf" -d "$program" | grep NEEDED
  status=1
fi

symbols=$("$nm" "$program") || { echo "cannot read the symbols of $program"; exit 1; }
if grep -q 'ios_base4Init' <<<"$symbols"; then
  echo "$program carries the iostreams (std::ios_base::Init)"
  status=1
fi
initialisers=$(grep -E ' _GLOBAL__sub_I_' <<<"$symbols" | awk '{print $3}')
if [ -n "$initialisers" ]; then
  echo "$program runs initialisers before main:" $initialisers
  status=1
fi
[ $status -eq 0 ] && echo "$program: static, no iostreams, no initialisers before main"
exit $status
