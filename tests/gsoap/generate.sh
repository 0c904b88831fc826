#!/usr/bin/env bash
# Generates the gSOAP client of the device, media, PTZ, imaging and event
# services from the ONVIF service descriptions.
#
#   generate.sh SCHEMADIR OUTDIR WSDL2H SOAPCPP2 GSOAPSHARE
#
# The descriptions are copied with their remote import locations pointed at
# the schema folder's local copies (localschema.py); wsdl2h runs without a
# network where a network namespace can be made, and the step fails when it
# read anything but a local file.  OUTDIR gets the generated sources only
# when every step succeeded.
set -euo pipefail
schema=$1 out=$2 wsdl2h=$3 soapcpp2=$4 share=$5
here=$(cd "$(dirname "$0")" && pwd)
work="$out.work"
rm -rf "$work"
mkdir -p "$work/gen"
python3 "$here/localschema.py" "$schema" "$work/schema"

offline=()
if unshare -n true 2>/dev/null; then
  offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
  offline=(unshare -rn)
fi
w="$work/schema/wsdl"
if ! "${offline[@]}" "$wsdl2h" -O4 -P -c++11 -t "$share/WS/typemap.dat" -o "$work/onvif.h" \
    "$w/ver10/device/wsdl/devicemgmt.wsdl" "$w/ver10/media/wsdl/media.wsdl" "$w/ver20/ptz/wsdl/ptz.wsdl" \
    "$w/ver20/imaging/wsdl/imaging.wsdl" "$w/ver10/events/wsdl/event.wsdl" >"$work/wsdl2h.log" 2>&1; then
  cat "$work/wsdl2h.log" >&2
  echo "generate: wsdl2h failed" >&2
  exit 1
fi
# Every file wsdl2h read is a copy in the work folder.
if grep -E "Connect|Reading[^']*'https?:" "$work/wsdl2h.log" >&2; then
  echo "generate: wsdl2h reached for a remote location (above); the schema folder's catalog must map it" >&2
  exit 1
fi
if ! "$soapcpp2" -2 -C -L -x -j -d "$work/gen" -I"$share/import:$share" "$work/onvif.h" >"$work/soapcpp2.log" 2>&1; then
  cat "$work/soapcpp2.log" >&2
  echo "generate: soapcpp2 failed" >&2
  exit 1
fi
mkdir -p "$out"
for f in soapC.cpp soapH.h soapStub.h DeviceBinding.nsmap \
         soap{Device,Media,PTZ,Imaging,PullPointSubscription}BindingProxy.{h,cpp}; do
  mv "$work/gen/$f" "$out/$f"
done
rm -rf "$work"
