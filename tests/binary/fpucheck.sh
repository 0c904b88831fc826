#!/usr/bin/env bash
# Fails when ARM code could use a floating-point unit or a divide instruction.
#
#   fpucheck.sh OBJDUMP own FILE...      objects or archives of this project:
#                                        no such instruction at all
#   fpucheck.sh OBJDUMP program FILE...  linked programs: such instructions
#                                        only in the C library and unwinder
#                                        routines listed below
#
# An instruction counts when it is a VFP or FPA instruction, any other
# coprocessor instruction (iwMMXt, cp15), or sdiv/udiv.  The listed library
# routines save or restore FPU registers, or read the FPU's rounding mode,
# only after the kernel's hardware capabilities say there is an FPU; on the
# camera there is none, and under the emulator's FPU-less CPU the tests show
# that no such path is taken.  musl's atomics and thread pointer have cp15
# forms (barrier, thread register) that it takes only when the kernel
# reports an ARMv6 or later processor; on ARMv5 it calls the kernel's
# helpers instead.
set -euo pipefail

objdump=$1 mode=$2
shift 2

# Library routines that select FPU code at run time (see above).
allowed='^(__sigsetjmp|_setjmp|setjmp|__longjmp|____longjmp_chk|__libc_siglongjmp|getcontext|setcontext|swapcontext|__getcontext|__setcontext|__swapcontext|round_and_return|__printf_fp_l|__printf_fp|__printf_fphex|___printf_fp|__fegetround|fegetround|__fesetround|fesetround|fegetenv|fesetenv|feholdexcept|feupdateenv|fegetexceptflag|fesetexceptflag|feclearexcept|feraiseexcept|fetestexcept|__gnu_Unwind_(Save|Restore)_[A-Za-z0-9_]+|__a_barrier_v[67]|__a_cas_v[67]|__a_gettp_cp15)$'

# Mnemonics: no ARM integer instruction starts with v or f.
fpu='^(v[a-z]|f[a-z]|(adf|suf|rsf|muf|dvf|rdf|pow|rpw|rmf|fml|fdv|frd|pol|mvf|mnf|abs|rnd|sqt|log|lgn|exp|sin|cos|tan|asn|acs|atn|urd|nrm|flt|fix|wfs|rfs|wfc|rfc|cmf|cnf|ldf|stf|lfm|sfm)|(cdp|ldc|stc|mcr|mrc|mcrr|mrrc)(2|[a-z]|$)|[su]div|tm(rc|cr|ia)|w(ldr|str|add|sub|mov|or|and|zero))'

status=0
for file in "$@"; do
  if [ ! -f "$file" ]; then
    echo "fpucheck: no such file: $file" >&2
    status=1
    continue
  fi
  # objdump marks literal pools as data (.word), so only instructions are read.
  report=$("$objdump" -d --no-show-raw-insn "$file" | awk -v fpu="$fpu" -v allowed="$allowed" -v mode="$mode" '
    /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/^<|>:$/, "", fn); next }
    /:\tfile format/ || /:     file format/ { obj = $1; next }
    /^ *[0-9a-f]+:\t/ {
      split($0, part, "\t")
      insn = part[2]; sub(/ .*/, "", insn)
      if (insn !~ fpu) next
      if (mode == "program" && fn ~ allowed) { seen[fn]++; next }
      printf "%s %s: %s\n", obj, fn, part[2] (part[3] != "" ? " " part[3] : "")
      bad++
    }
    END {
      for (f in seen) printf "allowed: %s (%d, selected at run time)\n", f, seen[f] > "/dev/stderr"
      exit bad > 0
    }') || { echo "$file: floating-point, coprocessor or divide instructions:"; echo "$report"; status=1; continue; }
  if [ "$mode" = program ]; then
    echo "$file: no floating-point, coprocessor or divide instruction outside the listed library routines"
  else
    echo "$file: no floating-point, coprocessor or divide instruction"
  fi
done
exit $status
