#!/usr/bin/env bash
# The interoperability suite: real ONVIF clients against the real stack.
#
#   tests/interop/run.sh BINDIR WORKDIR
#
# BINDIR holds device_service and configd; WORKDIR is a scratch directory of
# the build tree (the npm packages are installed there with `npm ci` from
# the committed lock file).  Under the daemon-port lock it starts configd on
# 127.0.0.1:7654 with a fresh state file, lighttpd on a free loopback port
# serving the CGI at /onvif/device_service, and then runs the clients; once
# for each answer form (ONVIF_FORM specified, then standard).
# Exit 77 (a skipped test) when configd is not built, with a message.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bindir=$(cd "${1:?BINDIR}" && pwd)
mode=${3:-cgi}
workdir=${2:?WORKDIR}
mkdir -p "$workdir" && workdir=$(cd "$workdir" && pwd)
lock="${TMPDIR:-/tmp}/onvif-daemonport-7654.lock"

if [ "${INTEROP_LOCKED:-}" != 1 ]; then
  export INTEROP_LOCKED=1
  exec flock -w 240 "$lock" "$0" "$@" || {
    echo "interop: could not take the daemon port lock $lock" >&2; exit 1; }
fi

die() { echo "interop: $*" >&2; exit 1; }

[ -x "$bindir/device_service" ] || die "no CGI at $bindir/device_service"
if [ ! -x "$bindir/configd" ]; then
  echo "interop: SKIPPED: the configuration daemon $bindir/configd is not built;" \
       "the clients need it to run against the stack" >&2
  exit 77
fi
for tool in lighttpd node npm timeout; do
  command -v "$tool" >/dev/null || die "$tool is not installed (run make deps)"
done

# The client libraries, pinned by the lock file.
npmdir="$workdir/npm"
mkdir -p "$npmdir"
cp "$here/package.json" "$here/package-lock.json" "$npmdir/"
if ! cmp -s "$here/package-lock.json" "$npmdir/installed-lock.json" 2>/dev/null; then
  rm -f "$npmdir/installed-lock.json"
  (cd "$npmdir" && timeout 240 npm ci --no-audit --no-fund --loglevel=error) \
    || die "npm ci failed"
  cp "$here/package-lock.json" "$npmdir/installed-lock.json"
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/onvif-interop.XXXXXX")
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
waitport() {  # host port seconds
  node -e '
    const [h, p, s] = process.argv.slice(1); const end = Date.now() + 1000 * s;
    (function tryit() {
      const c = require("net").connect(+p, h, () => { c.end(); process.exit(0); });
      c.on("error", () => { if (Date.now() > end) process.exit(1); setTimeout(tryit, 50); });
    })();' "$1" "$2" "$3"
}

# One stack per answer form: the web server, on a free loopback port,
# serving the CGI with ONVIF_FORM set by mod_setenv, and the configuration
# daemon with a fresh state file, naming the web server's loopback address
# in the service addresses it reports.  The clients run against each.
mkdir -p "$run/www/onvif"
ln -s "$bindir/device_service" "$run/www/onvif/device_service"
# MODE (third argument): cgi, a process per request, or fastcgi, one
# responder process started by mod_fastcgi.
if [ "${mode:-cgi}" = fastcgi ]; then
  endpoint="server.modules += ( \"mod_fastcgi\" )
fastcgi.server = ( \"/onvif/device_service\" => (( \"socket\" => \"$run/fcgi.socket\",
  \"bin-path\" => \"$bindir/device_service\", \"max-procs\" => 1, \"check-local\" => \"disable\" )) )"
else
  endpoint="server.modules += ( \"mod_cgi\" )
cgi.assign = ( \"/device_service\" => \"\" )"
fi
export NODE_PATH="$npmdir/node_modules"
status=0
for form in specified standard; do
  dir="$run/$form"
  mkdir -p "$dir"
  port=$(freeport)
  cat >"$dir/lighttpd.conf" <<EOF
server.document-root = "$run/www"
server.bind = "127.0.0.1"
server.port = $port
server.pid-file = "$dir/lighttpd.pid"
server.errorlog = "$dir/lighttpd-error.log"
server.modules = ( "mod_setenv" )
setenv.add-environment = ( "ONVIF_FORM" => "$form" )
$endpoint
EOF
  lighttpd -D -f "$dir/lighttpd.conf" &
  lighttpd_pid=$!
  pids+=("$lighttpd_pid")
  waitport 127.0.0.1 "$port" 10 || { cat "$dir/lighttpd-error.log" >&2; die "lighttpd did not listen on 127.0.0.1:$port"; }

  state="$dir/state.json"
  "$bindir/configd" --listen 127.0.0.1:7654 --state "$state" --advertise "127.0.0.1:$port" --quiet \
    >"$dir/configd.log" 2>&1 &
  configd_pid=$!
  pids+=("$configd_pid")
  waitport 127.0.0.1 7654 10 || { cat "$dir/configd.log" >&2; die "configd did not listen on 127.0.0.1:7654"; }
  for _ in $(seq 100); do [ -s "$state" ] && break; sleep 0.05; done
  [ -s "$state" ] || die "configd wrote no state file"

  echo "interop: stack up, form $form: lighttpd 127.0.0.1:$port, configd 127.0.0.1:7654, state $state"
  formstatus=0
  INTEROP_BASE="http://127.0.0.1:$port/onvif/device_service" INTEROP_STATE="$state" INTEROP_PORT="$port" \
    INTEROP_FORM="$form" timeout 300 node --test-reporter=tap "$here/clients.test.js" || formstatus=$?
  if [ "$form" = specified ]; then
    INTEROP_BASE="http://127.0.0.1:$port/onvif/device_service" \
      timeout 60 node --test-reporter=tap "$here/http.test.js" || formstatus=$?
  fi
  if [ "$formstatus" -ne 0 ]; then
    echo "interop: the clients failed against the $form form"
    echo "---- configd log (tail)"; tail -n 40 "$dir/configd.log"
    echo "---- lighttpd error log (tail)"; tail -n 20 "$dir/lighttpd-error.log"
    status=$formstatus
  fi
  # The next stack needs the daemon port.
  kill "$lighttpd_pid" "$configd_pid" 2>/dev/null
  wait "$lighttpd_pid" "$configd_pid" 2>/dev/null
done
exit "$status"
