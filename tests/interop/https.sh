#!/usr/bin/env bash
# HTTPS: the stack as deploy/ puts it together (lighttpd.conf.in, the CGI
# snippet and onvif-https.conf.in), plain HTTP and TLS side by side on two
# free loopback ports, with a self-signed certificate made here with the
# openssl CLI.  Over TLS GetCapabilities and GetServices (standard form)
# and CreatePullPointSubscription must name https:// and the TLS port in
# every address; over plain HTTP the same answers keep http:// and the
# plain port.  Only then does the npm onvif Cam connect over TLS, trusting
# that certificate, and read the device through it.
#
#   tests/interop/https.sh BINDIR WORKDIR SOURCEDIR
#
# WORKDIR holds the npm packages that interop/run.sh installs there.
# Exit 77 (skipped, with a message) without configd, openssl or lighttpd's
# mod_openssl.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bindir=$(cd "${1:?BINDIR}" && pwd)
workdir=${2:?WORKDIR}
source=$(cd "${3:?SOURCEDIR}" && pwd)
lock="${TMPDIR:-/tmp}/onvif-daemonport-7654.lock"
if [ "${HTTPS_LOCKED:-}" != 1 ]; then
  export HTTPS_LOCKED=1
  exec flock -w 240 "$lock" "$0" "$@" || { echo "https: could not take the daemon port lock $lock" >&2; exit 1; }
fi

die() { echo "https: $*" >&2; exit 1; }
skip() { echo "https: SKIPPED: $*" >&2; exit 77; }
[ -x "$bindir/configd" ] || skip "configd is not built"
command -v openssl >/dev/null || skip "openssl is not installed (make deps)"
[ -e /usr/lib/lighttpd/mod_openssl.so ] || skip "lighttpd's mod_openssl is not installed (lighttpd-mod-openssl, make deps)"
for tool in lighttpd curl node npm; do command -v "$tool" >/dev/null || die "$tool is not installed (make deps)"; done

mkdir -p "$workdir" && workdir=$(cd "$workdir" && pwd)
npmdir="$workdir/npm"
if ! cmp -s "$here/package-lock.json" "$npmdir/installed-lock.json" 2>/dev/null; then
  mkdir -p "$npmdir"
  cp "$here/package.json" "$here/package-lock.json" "$npmdir/"
  (cd "$npmdir" && timeout 240 npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
  cp "$here/package-lock.json" "$npmdir/installed-lock.json"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/onvif-https.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$run"
}
trap cleanup EXIT
freeport() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});'
}
waitport() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
  -keyout "$run/key.pem" -out "$run/certificate.pem" 2>"$run/openssl.log" || { cat "$run/openssl.log" >&2; die "openssl failed"; }

port=$(freeport)
tlsport=$(freeport)
[ "$port" != "$tlsport" ] || tlsport=$(freeport)
mkdir -p "$run/www"
sed -e "s|@CGI@|$bindir/device_service|g" "$source/deploy/onvif-cgi.conf.in" >"$run/onvif-cgi.conf"
sed -e "s|@HTTPSBIND@|127.0.0.1:$tlsport|g" -e "s|@CERTIFICATE@|$run/certificate.pem|g" \
    -e "s|@PRIVATEKEY@|$run/key.pem|g" "$source/deploy/onvif-https.conf.in" >"$run/onvif-https.conf"
sed -e "s|@BIND@|127.0.0.1|g" -e "s|@PORT@|$port|g" -e "s|@ENDPOINT@|$run/onvif-cgi.conf|g" \
    -e "s|@DOCROOT@|$run/www|g" -e "s|@ERRORLOG@|$run/error.log|g" -e "s|@BREAKAGELOG@|$run/cgi.log|g" \
    -e "s|@FORM@|standard|g" "$source/deploy/lighttpd.conf.in" >"$run/lighttpd.conf"
printf 'include "%s"\n' "$run/onvif-https.conf" >>"$run/lighttpd.conf"
# The event store of the pull points in a runtime directory of this run.
mkdir -m 700 "$run/runtime"
printf 'setenv.add-environment += ("ONVIF_RUNTIME_DIR" => "%s")\n' "$run/runtime" >>"$run/lighttpd.conf"
lighttpd -tt -f "$run/lighttpd.conf" || die "lighttpd refuses the configuration"

"$bindir/configd" --listen 127.0.0.1:7654 --state "$run/state.json" --advertise "127.0.0.1:$port" --quiet \
  --allow-uid "$(id -u)" >"$run/configd.log" 2>&1 &
pids+=($!)
waitport 7654 || { cat "$run/configd.log" >&2; die "configd did not listen on 127.0.0.1:7654"; }
lighttpd -D -f "$run/lighttpd.conf" &
pids+=($!)
waitport "$port" && waitport "$tlsport" || { cat "$run/error.log" >&2; die "lighttpd did not listen on $port and $tlsport"; }
echo "https: plain 127.0.0.1:$port, TLS 127.0.0.1:$tlsport"

status=0
soap() {
  printf '<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>%s</s:Body></s:Envelope>' "$1"
}
# Every address in the answer of BODY at URL must be EXPECTED exactly, and
# there must be at least MIN of them.
addresses() {
  local url=$1 body=$2 expected=$3 min=$4 what=$5 reply found
  reply=$(curl -sS --max-time 20 --cacert "$run/certificate.pem" -H 'Content-Type: application/soap+xml' \
    --data "$(soap "$body")" "$url") || { echo "FAIL: $what: curl failed"; status=1; return; }
  found=$(grep -oE '<[a-z0-9]+:(XAddr|Address)>[^<]*<' <<<"$reply" | sed -E 's/^<[^>]*>//; s/<$//')
  if [ "$(grep -c . <<<"$found")" -lt "$min" ]; then
    echo "FAIL: $what: fewer than $min addresses in: ${reply:0:600}"; status=1; return
  fi
  if grep -vxF "$expected" <<<"$found" >/dev/null; then
    echo "FAIL: $what: addresses other than $expected:"; grep -vxF "$expected" <<<"$found"; status=1; return
  fi
  echo "https: $what: $(grep -c . <<<"$found") addresses, all $expected"
}
caps='<GetCapabilities xmlns="http://www.onvif.org/ver10/device/wsdl"><Category>All</Category></GetCapabilities>'
services='<GetServices xmlns="http://www.onvif.org/ver10/device/wsdl"><IncludeCapability>false</IncludeCapability></GetServices>'
pull='<CreatePullPointSubscription xmlns="http://www.onvif.org/ver10/events/wsdl"/>'
tls="https://127.0.0.1:$tlsport/onvif/device_service"
plain="http://127.0.0.1:$port/onvif/device_service"
addresses "$tls" "$caps" "https://127.0.0.1:$tlsport/onvif/device_service" 6 "GetCapabilities over TLS"
addresses "$tls" "$services" "https://127.0.0.1:$tlsport/onvif/device_service" 5 "GetServices over TLS"
addresses "$tls" "$pull" "https://127.0.0.1:$tlsport/onvif/device_service?sub=1" 1 "CreatePullPointSubscription over TLS"
addresses "$plain" "$caps" "http://127.0.0.1:$port/onvif/device_service" 6 "GetCapabilities over HTTP"
addresses "$plain" "$services" "http://127.0.0.1:$port/onvif/device_service" 5 "GetServices over HTTP"
[ $status -eq 0 ] || { tail -n 20 "$run/error.log" "$run/cgi.log"; exit 1; }

# The addresses are checked: now a client may follow them.
NODE_PATH="$npmdir/node_modules" HTTPS_PORT="$tlsport" HTTPS_CA="$run/certificate.pem" HTTPS_STATE="$run/state.json" \
  timeout 120 node "$here/https_check.js" || { status=1; tail -n 20 "$run/error.log" "$run/cgi.log"; }
exit $status
