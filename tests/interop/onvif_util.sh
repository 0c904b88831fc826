#!/usr/bin/env bash
# Debian's onvif-util (onvif-tools) against the real stack, in a network
# namespace that has nothing but loopback, so that nothing the tool sends can
# leave the machine.
#
#   tests/interop/onvif_util.sh BINDIR
#
# onvif-util sends a discovery probe to the multicast group before it talks
# to the address it is given, and goes on only with an answer; in the
# namespace the probe stays on lo, where discoveryd answers it with the web
# server's loopback address.  Inside: configd on 127.0.0.1:7654 (under
# the daemon-port lock, for uniformity with the other tests), lighttpd on
# 127.0.0.1:8080 serving the CGI, then one onvif-util session per call, each
# under a deadline; the outputs are compared with configd's state file.
# Exit 77 (a skipped test), with a message, when configd is not built or no
# network namespace can be made.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bindir=$(cd "${1:?BINDIR}" && pwd)
mode=${2:-cgi}
lock="${TMPDIR:-/tmp}/onvif-daemonport-7654.lock"
port=8080

die() { echo "onvif-util: $*" >&2; exit 1; }

if [ "${INTEROP_NETNS:-}" != 1 ]; then
  [ -x "$bindir/device_service" ] || die "no CGI at $bindir/device_service"
  if [ ! -x "$bindir/configd" ] || [ ! -x "$bindir/discoveryd" ]; then
    echo "onvif-util: SKIPPED: configd or discoveryd is not built in $bindir" >&2
    exit 77
  fi
  for tool in onvif-util lighttpd node timeout unshare flock ip; do
    command -v "$tool" >/dev/null || die "$tool is not installed (run make deps)"
  done
  if ! unshare -n true 2>/dev/null; then
    echo "onvif-util: SKIPPED: cannot create a network namespace (unshare -n);" \
         "onvif-util is run only in a namespace with nothing but loopback" >&2
    exit 77
  fi
  export INTEROP_NETNS=1
  exec flock -w 240 "$lock" unshare -n "$0" "$@"
fi

# In the namespace: loopback only, with the multicast group routed to lo.
ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo \
  || die "could not set up lo in the namespace"
links=$(ip -o link show | awk -F': ' '{print $2}')
offlo=$( { ip -4 route show table all; ip -6 route show table all; } | grep -v -w 'dev lo')
[ "$links" = lo ] || die "the namespace has links other than lo: $links"
[ -z "$offlo" ] || die "the namespace has routes off lo: $offlo"
echo "onvif-util: namespace links: $links; routes:"; ip -4 route show table all | sed 's/^/  /'

run=$(mktemp -d "${TMPDIR:-/tmp}/onvif-util.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$run"
}
trap cleanup EXIT

waitport() {  # port seconds
  for _ in $(seq $((20 * $2))); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

mkdir -p "$run/www/onvif" "$run/out"
ln -s "$bindir/device_service" "$run/www/onvif/device_service"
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
cat >"$run/lighttpd.conf" <<EOC
server.document-root = "$run/www"
server.bind = "127.0.0.1"
server.port = $port
server.pid-file = "$run/lighttpd.pid"
server.errorlog = "$run/lighttpd-error.log"
$endpoint
EOC
lighttpd -D -f "$run/lighttpd.conf" &
pids+=($!)
waitport "$port" 10 || { cat "$run/lighttpd-error.log" >&2; die "lighttpd did not listen on 127.0.0.1:$port"; }

state="$run/state.json"
# lighttpd runs the CGI as the user it runs as (no server.username): that
# uid is the one configd is told to serve.
"$bindir/configd" --listen 127.0.0.1:7654 --state "$state" --advertise "127.0.0.1:$port" --quiet \
  --allow-uid "$(id -u)" \
  >"$run/configd.log" 2>&1 &
pids+=($!)
waitport 7654 10 || { cat "$run/configd.log" >&2; die "configd did not listen on 127.0.0.1:7654"; }
for _ in $(seq 100); do [ -s "$state" ] && break; sleep 0.05; done
[ -s "$state" ] || die "configd wrote no state file"

"$bindir/discoveryd" --interface lo --port "$port" --poll 500 >"$run/discoveryd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'endpoint urn:uuid:' "$run/discoveryd.log" && break; sleep 0.05; done
grep -q 'endpoint urn:uuid:' "$run/discoveryd.log" || { cat "$run/discoveryd.log" >&2; die "discoveryd did not read configd"; }

# One session per call: onvif-util ADDRESS, the command on its input, then quit.
call() {  # name command
  echo "---- onvif-util 127.0.0.1 <<< '$2'"
  printf '%s\nquit\n' "$2" | timeout 20 onvif-util 127.0.0.1 >"$run/out/$1" 2>&1
  local rc=$?
  cat "$run/out/$1"
  [ "$rc" -eq 0 ] || echo "(exit status $rc)"
}
call profiles 'get profiles'
call profile0 'get profile 0'
call profile1 'get profile 1'
call time 'get time'
call rtsp 'get rtsp'

echo "---- compared with configd's state"
node "$here/onvif_util_check.js" "$run/out" "$state"
status=$?

# With credentials (-u, -p): the same web server with authentication on.
# The right password lists the profiles as above; a wrong one lists none.
# Without the replay cache: onvif-util gives its requests of one second the
# same nonce and a Created to the millisecond, so two of its requests in the
# same millisecond (FastCGI answers that fast) carry the same token, which
# the replay cache rightly refuses the second time (seen in this test).
printf 'admin:Administrator:se+cr/et=\n' >"$run/users"
chmod 600 "$run/users"
mkdir -p -m 700 "$run/rundir"
kill "${pids[0]}" && wait "${pids[0]}" 2>/dev/null
cat >>"$run/lighttpd.conf" <<EOC
server.modules += ( "mod_setenv" )
setenv.add-environment += ( "ONVIF_USERS" => "$run/users", "ONVIF_RUNTIME_DIR" => "$run/rundir", "ONVIF_REPLAY_CACHE" => "off" )
EOC
lighttpd -D -f "$run/lighttpd.conf" &
pids+=($!)
waitport "$port" 10 || { cat "$run/lighttpd-error.log" >&2; die "lighttpd did not listen again on 127.0.0.1:$port"; }
authcall() {  # name password command
  echo "---- onvif-util -u admin -p ... 127.0.0.1 <<< '$3'"
  printf '%s\nquit\n' "$3" | timeout 20 onvif-util -u admin -p "$2" 127.0.0.1 >"$run/out/$1" 2>&1
  cat "$run/out/$1"
}
authcall authright 'se+cr/et=' 'get profiles'
authcall authwrong 'se cr/et=' 'get profiles'
tokens=$(node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1])).media.profiles.map(p => p.token).join(" "))' "$state")
for token in $tokens; do
  grep -q -w "$token" "$run/out/authright" || { echo "onvif-util: with the right password, no profile $token"; status=1; }
  if grep -q -w "$token" "$run/out/authwrong"; then echo "onvif-util: with a wrong password, profile $token listed"; status=1; fi
done
if [ "$status" -ne 0 ]; then
  echo "---- configd log (tail)"; tail -n 40 "$run/configd.log"
  echo "---- lighttpd error log (tail)"; tail -n 20 "$run/lighttpd-error.log"
  echo "---- discoveryd log"; cat "$run/discoveryd.log"
fi
exit "$status"
