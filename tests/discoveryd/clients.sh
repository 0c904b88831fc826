#!/usr/bin/env bash
# Real discovery clients in the client's namespace (run by netns.sh):
# npm onvif and node-onvif (clients.js, the versions of
# tests/interop/package-lock.json installed into WORKDIR with `npm ci`) and
# Debian's onvif-util in listing mode, against configd and discoveryd in
# the camera's namespace.
#
#   clients.sh BINDIR WORKDIR
#
# It installs the packages first, then runs itself again inside netns.sh.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bindir=$(cd "${1:?BINDIR}" && pwd)
workdir=${2:?WORKDIR}
die() { echo "discovery clients: $*" >&2; exit 1; }
for tool in node npm onvif-util timeout; do
  command -v "$tool" >/dev/null || die "$tool is not installed (run make deps)"
done

npmdir="$workdir/npm"
if [ -z "${DISC_CAM_NS:-}" ]; then
  mkdir -p "$npmdir"
  cp "$here/../interop/package.json" "$here/../interop/package-lock.json" "$npmdir/"
  if ! cmp -s "$here/../interop/package-lock.json" "$npmdir/installed-lock.json" 2>/dev/null; then
    rm -f "$npmdir/installed-lock.json"
    (cd "$npmdir" && timeout 240 npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
    cp "$here/../interop/package-lock.json" "$npmdir/installed-lock.json"
  fi
  exec bash "$here/netns.sh" bash "$0" "$bindir" "$workdir"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/discovery-clients.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$run"
}
trap cleanup EXIT
httpport=8080
ip netns exec "$DISC_CAM_NS" "$bindir/configd" --state "$run/state.json" --quiet 2>"$run/configd.log" &
pids+=($!)
sleep 0.5
ip netns exec "$DISC_CAM_NS" "$bindir/discoveryd" --interface "$DISC_CAM_IF" --port "$httpport" \
  2>"$run/discoveryd.log" &
pids+=($!)
for _ in $(seq 100); do grep -q 'endpoint urn:uuid:' "$run/discoveryd.log" && break; sleep 0.05; done
grep -q 'endpoint urn:uuid:' "$run/discoveryd.log" || { cat "$run/discoveryd.log"; die "discoveryd did not start"; }

status=0
NODE_PATH="$npmdir/node_modules" DISC_HTTP_PORT=$httpport timeout 60 node "$here/clients.js" || status=1

# onvif-util -a: the listing mode probes every interface of this namespace.
timeout 20 onvif-util -a </dev/null >"$run/onvif-util.out" 2>&1
echo "---- onvif-util -a (exit status $?)"; cat "$run/onvif-util.out"
if grep -q "$DISC_CAM_ADDR" "$run/onvif-util.out"; then
  echo "ok   onvif-util -a lists $DISC_CAM_ADDR"
else
  echo "FAIL onvif-util -a does not list $DISC_CAM_ADDR"; status=1
fi
[ "$status" -eq 0 ] || { echo "---- discoveryd log"; cat "$run/discoveryd.log"; }
exit "$status"
