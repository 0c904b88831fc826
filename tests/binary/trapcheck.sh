#!/usr/bin/env bash
# trapcheck.sh QEMU CPU PROBE: the probe, which uses VFP instructions, must
# be killed by SIGILL on CPU and run to exit status 0 on a CPU with VFP.
set -uo pipefail
qemu=$1 cpu=$2 probe=$3
withvfp=arm1026  # ARMv5TE with VFP: the same architecture, plus the FPU
ulimit -c 0      # the emulator would write a core file for the crash

"$qemu" -cpu "$cpu" "$probe" 2>/dev/null
status=$?
if [ $status -ne $((128 + 4)) ]; then
  echo "on -cpu $cpu the VFP probe ended with status $status, not by SIGILL: that CPU does not trap FPU instructions"
  exit 1
fi
"$qemu" -cpu "$withvfp" "$probe"
status=$?
if [ $status -ne 0 ]; then
  echo "on -cpu $withvfp (with VFP) the probe ended with status $status instead of 0"
  exit 1
fi
echo "-cpu $cpu traps the VFP probe with SIGILL; -cpu $withvfp runs it"
