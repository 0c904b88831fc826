#!/usr/bin/env bash
# The install tree: installs the build into a temporary DESTDIR, then, for
# each installed lighttpd snippet (CGI and FastCGI mode), starts lighttpd
# with a server configuration that includes it, against the installed
# device_service and the installed configd, and asks for
# GetDeviceInformation over HTTP on loopback.
#
#   tests/install/install_test.sh BUILDDIR PREFIX
#
# The snippets name the installed paths under PREFIX; here those paths are
# moved under DESTDIR, nothing else of the snippet is changed.
set -uo pipefail

build=${1:?BUILDDIR}
prefix=${2:?PREFIX}
lock="${TMPDIR:-/tmp}/onvif-daemonport-7654.lock"
if [ "${INSTALL_TEST_LOCKED:-}" != 1 ]; then
  export INSTALL_TEST_LOCKED=1
  exec flock -w 240 "$lock" "$0" "$@" || { echo "install: could not take the daemon port lock $lock" >&2; exit 1; }
fi

die() { echo "install: $*" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/onvif-install.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

dest=$work/root
DESTDIR=$dest cmake --install "$build" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; die "cmake --install failed"; }

sysconf=$prefix/etc
[ "$prefix" = /usr ] && sysconf=/etc
cgi=$dest$prefix/libexec/onvif/device_service
for f in "$cgi" "$dest$prefix/sbin/configd" "$dest$sysconf/init.d/configd"; do
  [ -x "$f" ] || die "not installed as an executable: ${f#"$dest"}"
done
for f in onvif-cgi.conf onvif-fastcgi.conf; do
  [ -f "$dest$sysconf/lighttpd/$f" ] || die "not installed: $sysconf/lighttpd/$f"
done
grep -q "\"$prefix/libexec/onvif/device_service\"" "$dest$sysconf/lighttpd/onvif-fastcgi.conf" \
  || die "the FastCGI snippet does not name the installed CGI"
# The example credentials file: owner-only, and no user in it.
users=$dest$sysconf/onvif/users.example
[ -f "$users" ] || die "not installed: $sysconf/onvif/users.example"
[ "$(stat -c %a "$users")" = 600 ] || die "$sysconf/onvif/users.example is mode $(stat -c %a "$users"), not 0600"
if grep -qv '^[[:space:]]*\(#.*\)\?$' "$users"; then die "$sysconf/onvif/users.example holds a user"; fi
# The HTTPS snippet, the defaults files and the runtime directory's script.
[ -f "$dest$sysconf/lighttpd/onvif-https.conf" ] || die "not installed: $sysconf/lighttpd/onvif-https.conf"
grep -q 'ssl.engine = "enable"' "$dest$sysconf/lighttpd/onvif-https.conf" || die "onvif-https.conf enables no TLS"
[ -x "$dest$prefix/libexec/onvif/runtimedir" ] || die "not installed as an executable: $prefix/libexec/onvif/runtimedir"
for f in onvif onvif-discoveryd; do
  [ -f "$dest$sysconf/default/$f" ] || die "not installed: $sysconf/default/$f"
done
grep -q '^#DISCOVERYD_ARGS="--interface eth0"' "$dest$sysconf/default/onvif-discoveryd" \
  || die "$sysconf/default/onvif-discoveryd has no commented --interface eth0 example"
# The endpoint snippets carry the CGI's settings, commented, each added with +=.
for f in onvif-cgi.conf onvif-fastcgi.conf; do
  for v in ONVIF_USERS ONVIF_FORM ONVIF_SNAPSHOT_URI; do
    grep -q "^#setenv.add-environment += (\"$v\"" "$dest$sysconf/lighttpd/$f" || die "$f has no commented $v line"
  done
done
# No installed file has a path of this install written into a comment.
for f in "$dest$sysconf"/lighttpd/onvif-*.conf "$dest$sysconf"/init.d/* "$dest$prefix/libexec/onvif/runtimedir"; do
  if grep -n '^[[:space:]]*#.*'"$prefix"'/\(libexec\|sbin\|var\)' "$f"; then die "a path in a comment of ${f#"$dest"}"; fi
done
grep -rn 'add-environment = ' "$dest$sysconf/lighttpd/" && die "a setenv.add-environment without +="
# discoveryd's init script: without an interface it refuses, and says so.
sed -e "s|$sysconf/default/|$dest$sysconf/default/|g" "$dest$sysconf/init.d/discoveryd" >"$work/discoveryd.init"
if out=$(sh "$work/discoveryd.init" start 2>&1); then die "the discoveryd init script started without an interface"; fi
grep -q 'no --interface' <<<"$out" || die "the discoveryd init script refused without saying why: $out"
echo "install: discoveryd's init script without an interface: $out"

# The runtime directory's script: mode 0700, the web server's user's, as
# its defaults file says; an unknown user is refused with a message.
mkdir -p "$work/defaults"
printf 'ONVIF_WEB_USER=%s\nONVIF_RUNTIME_DIR=%s\n' "$(id -un)" "$work/rt/onvif" >"$work/defaults/onvif"
sed -e "s|$sysconf/default/onvif|$work/defaults/onvif|g" "$dest$prefix/libexec/onvif/runtimedir" >"$work/runtimedir"
sh "$work/runtimedir" || die "runtimedir failed"
[ "$(stat -c '%a %U' "$work/rt/onvif")" = "700 $(id -un)" ] \
  || die "runtimedir made $(stat -c '%a %U' "$work/rt/onvif"), not 700 $(id -un)"
printf 'ONVIF_WEB_USER=no-such-user-here\nONVIF_RUNTIME_DIR=%s\n' "$work/rt/other" >"$work/defaults/onvif"
if out=$(sh "$work/runtimedir" 2>&1); then die "runtimedir gave the directory to an unknown user"; fi
grep -q "no-such-user-here" <<<"$out" || die "runtimedir refused without naming the user: $out"
echo "install: runtimedir: mode 700, owner $(id -un); an unknown user refused"

# The camera's component alone (make install-arm, make dist-arm): never
# the stand-in configd, its init script or units; everything stripped.
camera=$work/camera
DESTDIR=$camera cmake --install "$build" --component camera --strip >"$work/install-camera.log" 2>&1 \
  || { cat "$work/install-camera.log" >&2; die "cmake --install --component camera failed"; }
if (cd "$camera" && find . -path '*configd*' | grep .); then die "the camera component holds configd's files"; fi
[ -x "$camera$prefix/libexec/onvif/device_service" ] || die "the camera component has no device_service"
for f in "$camera$prefix/libexec/onvif/device_service" "$camera$prefix/sbin/discoveryd"; do
  [ -e "$f" ] || continue
  readelf -S "$f" | grep -q '\.symtab' && die "${f#"$camera"} is not stripped"
done
echo "install: the camera component: $(cd "$camera" && find . -type f | sort | tr '\n' ' ')"

echo "install: tree under DESTDIR:"; (cd "$dest" && find . -type f | sort | sed 's/^\./  /')

freeport() {
  for p in $(shuf -i 20000-60000 -n 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
}
# Whether lighttpd (process $1) itself listens on 127.0.0.1:$2, not some
# other program that took the port first.
listensonport() {
  ss -Hltnp "sport = :$2" 2>/dev/null | grep -q "pid=$1,"
}
# Starts lighttpd in MODE with SNIPPET on a free port; sets port and lpid.
# A port that looked free can be taken by another test before lighttpd
# binds it ("Address already in use"): then it starts again on another.
attempts=10
startlighttpd() {
  local mode=$1 snippet=$2
  for _ in $(seq "$attempts"); do
    port=$(freeport)
    [ -n "$port" ] || continue
    cat >"$work/lighttpd-$mode.conf" <<EOC
server.document-root = "$work/www"
server.bind = "127.0.0.1"
server.port = $port
server.errorlog = "$work/lighttpd-$mode-error.log"
include "$snippet"
EOC
    : >"$work/lighttpd-$mode-error.log"
    lighttpd -D -f "$work/lighttpd-$mode.conf" 2>>"$work/lighttpd-$mode-error.log" &
    lpid=$!
    pids+=($lpid)
    for _ in $(seq 100); do
      listensonport "$lpid" "$port" && return 0
      kill -0 "$lpid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$lpid" 2>/dev/null; wait "$lpid" 2>/dev/null
    if grep -q 'Address already in use' "$work/lighttpd-$mode-error.log"; then
      echo "install: $mode: port $port was taken before lighttpd bound it; another port" >&2
      continue
    fi
    cat "$work/lighttpd-$mode-error.log" >&2
    return 1
  done
  return 1
}
waitport() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

"$dest$prefix/sbin/configd" --listen 127.0.0.1:7654 --state "$work/state.json" --quiet >"$work/configd.log" 2>&1 &
pids+=($!)
waitport 7654 || { cat "$work/configd.log" >&2; die "the installed configd did not listen on 127.0.0.1:7654"; }
manufacturer=$(sed -n 's/.*"Manufacturer": *"\([^"]*\)".*/\1/p' "$work/state.json" | head -n 1)
[ -n "$manufacturer" ] || die "no Manufacturer in configd's state file"

body='<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetDeviceInformation xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>'
status=0
for mode in cgi fastcgi; do
  snippet=$work/onvif-$mode.conf
  sed -e "s|\"$prefix/var/run/|\"$work/|g" -e "s|\"/var/run/|\"$work/|g" -e "s|\"$prefix/|\"$dest$prefix/|g" \
    "$dest$sysconf/lighttpd/onvif-$mode.conf" >"$snippet"
  mkdir -p "$work/www"
  startlighttpd "$mode" "$snippet" || die "$mode: lighttpd did not start on any of $attempts ports"
  reply=$(exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'POST /onvif/device_service HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml\r\nContent-Length: %d\r\n\r\n%s' "${#body}" "$body" >&3
    timeout 10 cat <&3)
  if grep -q "<tds:Manufacturer>$manufacturer</tds:Manufacturer>" <<<"$reply" && grep -q '^HTTP/1.0 200' <<<"$reply"; then
    echo "install: $mode mode: GetDeviceInformation answered $manufacturer"
  else
    echo "install: $mode mode: unexpected reply:" >&2; echo "$reply" >&2; cat "$work/lighttpd-$mode-error.log" >&2
    status=1
  fi
  if [ "$mode" = fastcgi ] && ! pgrep -P "$lpid" -f device_service >/dev/null; then
    echo "install: fastcgi mode: lighttpd has no device_service process of its own" >&2
    status=1
  fi
  kill "$lpid"; wait "$lpid" 2>/dev/null
done
exit $status
