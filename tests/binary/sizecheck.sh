#!/usr/bin/env bash
# sizecheck.sh STRIP BUDGETS LIBC PROGRAM...: each PROGRAM, stripped, is
# within its budget for LIBC in the file BUDGETS (lines "name libc bytes").
# A program without a budget for LIBC is named and passes.
set -uo pipefail
strip=$1 budgets=$2 libc=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/sizecheck.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
status=0
for program in "$@"; do
  name=$(basename "$program")
  budget=$(awk -v n="$name" -v l="$libc" '!/^#/ && $1 == n && $2 == l { print $3 }' "$budgets")
  if ! "$strip" -o "$work/$name" "$program"; then
    echo "$program: cannot strip it"
    status=1
    continue
  fi
  size=$(stat -c %s "$work/$name")
  if [ -z "$budget" ]; then
    echo "$name ($libc): $size bytes stripped, no budget"
  elif [ "$size" -le "$budget" ]; then
    echo "$name ($libc): $size bytes stripped, within its budget of $budget"
  else
    echo "$name ($libc): $size bytes stripped, OVER its budget of $budget by $((size - budget))"
    status=1
  fi
done
exit $status
