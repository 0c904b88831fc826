#!/usr/bin/env bash
# The interoperability suite: real ONVIF clients against the real stack.
#
#   tests/interop/run.sh BINDIR WORKDIR
#
# BINDIR holds device_service and configd; WORKDIR is a scratch directory of
# the build tree (the npm packages are installed there with `npm ci` from
# the committed lock file).  Under the daemon-port lock it starts configd on
# 127.0.0.1:7654 with a fresh state file, lighttpd on a free loopback port
# serving the CGI at /onvif/device_service, and then runs the clients.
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

# The web server, on a free loopback port, serving the CGI.
mkdir -p "$run/www/onvif"
# The picture the standard-form server names as the snapshot (below).
snapshot="$here/../support/snapshot.jpg"
cp "$snapshot" "$run/www/snapshot.jpg"
ln -s "$bindir/device_service" "$run/www/onvif/device_service"
port=$(freeport)
# MODE (third argument): cgi, a process per request, or fastcgi, one
# responder process started by mod_fastcgi.
if [ "${mode:-cgi}" = fastcgi ]; then
  endpoint="server.modules = ( \"mod_fastcgi\" )
fastcgi.server = ( \"/onvif/device_service\" => (( \"socket\" => \"$run/fcgi.socket\",
  \"bin-path\" => \"$bindir/device_service\", \"max-procs\" => 1, \"check-local\" => \"disable\" )) )"
else
  endpoint="server.modules = ( \"mod_cgi\" )
cgi.assign = ( \"/device_service\" => \"\" )"
fi
cat >"$run/lighttpd.conf" <<EOF
server.document-root = "$run/www"
server.bind = "127.0.0.1"
server.port = $port
server.pid-file = "$run/lighttpd.pid"
server.errorlog = "$run/lighttpd-error.log"
$endpoint
EOF
lighttpd -D -f "$run/lighttpd.conf" &
pids+=($!)
waitport 127.0.0.1 "$port" 10 || { cat "$run/lighttpd-error.log" >&2; die "lighttpd did not listen on 127.0.0.1:$port"; }

# The configuration daemon with a fresh state file, naming the web server's
# loopback address in the service addresses it reports.
state="$run/state.json"
# lighttpd runs the CGI as the user it runs as (no server.username): that
# uid is the one configd is told to serve.
"$bindir/configd" --listen 127.0.0.1:7654 --state "$state" --advertise "127.0.0.1:$port" --quiet \
  --allow-uid "$(id -u)" \
  >"$run/configd.log" 2>&1 &
pids+=($!)
configd_pid=$!
waitport 127.0.0.1 7654 10 || { cat "$run/configd.log" >&2; die "configd did not listen on 127.0.0.1:7654"; }
for _ in $(seq 100); do [ -s "$state" ] && break; sleep 0.05; done
[ -s "$state" ] || die "configd wrote no state file"

echo "interop: stack up: lighttpd 127.0.0.1:$port, configd 127.0.0.1:7654, state $state"
export NODE_PATH="$npmdir/node_modules"
status=0
INTEROP_BASE="http://127.0.0.1:$port/onvif/device_service" INTEROP_STATE="$state" INTEROP_PORT="$port" \
  timeout 300 node --test-reporter=tap "$here/clients.test.js" || status=$?
INTEROP_BASE="http://127.0.0.1:$port/onvif/device_service" \
  timeout 60 node --test-reporter=tap "$here/http.test.js" || status=$?
if [ "$status" -ne 0 ]; then
  echo "---- configd log (tail)"; tail -n 40 "$run/configd.log"
  echo "---- lighttpd error log (tail)"; tail -n 20 "$run/lighttpd-error.log"
  exit "$status"
fi

# The same clients with credentials, against a second web server that turns
# authentication on.  configd is started again to name that server's port
# in the service addresses, so that no client is sent to the open one.
authuser=admin authpassword='se+cr/et='
printf '# interop users\n%s:Administrator:%s\nview:User:v+iew\n' "$authuser" "$authpassword" >"$run/users"
chmod 600 "$run/users"
mkdir -p -m 700 "$run/rundir"
authport=$(freeport)
sed -e "s|^server.port = .*|server.port = $authport|" \
    -e "s|^server.pid-file = .*|server.pid-file = \"$run/lighttpd-auth.pid\"|" "$run/lighttpd.conf" >"$run/lighttpd-auth.conf"
cat >>"$run/lighttpd-auth.conf" <<EOF
server.modules += ( "mod_setenv" )
setenv.add-environment += ( "ONVIF_USERS" => "$run/users", "ONVIF_RUNTIME_DIR" => "$run/rundir" )
EOF
lighttpd -D -f "$run/lighttpd-auth.conf" 2>>"$run/lighttpd-auth.err" &
pids+=($!)
waitport 127.0.0.1 "$authport" 10 || die "the authenticating lighttpd did not listen on 127.0.0.1:$authport"
kill "$configd_pid" && wait "$configd_pid" 2>/dev/null
"$bindir/configd" --listen 127.0.0.1:7654 --state "$state" --advertise "127.0.0.1:$authport" --quiet \
  --allow-uid "$(id -u)" >>"$run/configd.log" 2>&1 &
pids+=($!)
configd_pid=$!
waitport 127.0.0.1 7654 10 || { cat "$run/configd.log" >&2; die "configd did not listen again on 127.0.0.1:7654"; }
echo "interop: authenticating lighttpd 127.0.0.1:$authport"
INTEROP_BASE="http://127.0.0.1:$authport/onvif/device_service" INTEROP_STATE="$state" INTEROP_PORT="$authport" \
  INTEROP_USER="$authuser" INTEROP_PASSWORD="$authpassword" \
  timeout 300 node --test-reporter=tap "$here/auth_clients.test.js" || status=$?
if [ "$status" -ne 0 ]; then
  echo "---- configd log (tail)"; tail -n 40 "$run/configd.log"
  echo "---- CGI standard error (tail)"; tail -n 20 "$run/lighttpd-auth.err"
fi

# The same clients against the standard answer form: a third web server
# with ONVIF_FORM=standard, and configd with a fresh state naming its port.
stdport=$(freeport)
sed -e "s|^server.port = .*|server.port = $stdport|" \
    -e "s|^server.pid-file = .*|server.pid-file = \"$run/lighttpd-standard.pid\"|" \
    -e "s|^server.errorlog = .*|server.errorlog = \"$run/lighttpd-standard-error.log\"|" \
    -e "s|$run/fcgi.socket|$run/fcgi-standard.socket|" "$run/lighttpd.conf" >"$run/lighttpd-standard.conf"
cat >>"$run/lighttpd-standard.conf" <<EOF
server.modules += ( "mod_setenv" )
setenv.add-environment += ( "ONVIF_FORM" => "standard", "ONVIF_SNAPSHOT_URI" => "/snapshot.jpg?profile=%t" )
mimetype.assign = ( ".jpg" => "image/jpeg" )
EOF
lighttpd -D -f "$run/lighttpd-standard.conf" &
pids+=($!)
waitport 127.0.0.1 "$stdport" 10 || { cat "$run/lighttpd-standard-error.log" >&2; die "the standard-form lighttpd did not listen on 127.0.0.1:$stdport"; }
kill "$configd_pid" && wait "$configd_pid" 2>/dev/null
stdstate="$run/state-standard.json"
"$bindir/configd" --listen 127.0.0.1:7654 --state "$stdstate" --advertise "127.0.0.1:$stdport" --quiet \
  --allow-uid "$(id -u)" >"$run/configd-standard.log" 2>&1 &
pids+=($!)
waitport 127.0.0.1 7654 10 || { cat "$run/configd-standard.log" >&2; die "configd did not listen again on 127.0.0.1:7654"; }
for _ in $(seq 100); do [ -s "$stdstate" ] && break; sleep 0.05; done
[ -s "$stdstate" ] || die "configd wrote no state file"
echo "interop: standard-form lighttpd 127.0.0.1:$stdport"
formstatus=0
INTEROP_BASE="http://127.0.0.1:$stdport/onvif/device_service" INTEROP_STATE="$stdstate" INTEROP_PORT="$stdport" \
  INTEROP_FORM=standard INTEROP_SNAPSHOT="$snapshot" timeout 300 node --test-reporter=tap "$here/clients.test.js" || formstatus=$?
if [ "$formstatus" -ne 0 ]; then
  echo "interop: the clients failed against the standard form"
  echo "---- configd log (tail)"; tail -n 40 "$run/configd-standard.log"
  echo "---- lighttpd error log (tail)"; tail -n 20 "$run/lighttpd-standard-error.log"
  status=$formstatus
fi
exit "$status"
