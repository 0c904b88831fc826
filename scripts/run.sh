#!/usr/bin/env bash
# The local camera stack, in the foreground: configd (the configuration
# daemon, on 127.0.0.1:7654), lighttpd serving the device service CGI on
# http://127.0.0.1:$PORT/onvif/device_service, discoveryd answering
# WS-Discovery probes on lo (multicast on loopback stays on this machine),
# and notifyd pushing events to push subscribers, with the event store in
# run/runtime.  Ctrl-C stops them all.
# MODE=cgi (the default) starts the CGI for every request; MODE=fastcgi
# serves it through mod_fastcgi, one process answering request after request.
# FORM=standard serves the standard answer form (ONVIF_FORM).
# TLS=1 also serves HTTPS on 127.0.0.1:$TLSPORT (8443) with a self-signed
# certificate made with openssl under run/tls/ (needs openssl and
# lighttpd-mod-openssl).
# Discovery on lo needs the multicast group routed to lo: the script adds
# that route when it may (root) and takes it away when it stops, and
# otherwise prints the command that does it.
#
# Installs what is missing (scripts/deps.sh), builds, and keeps everything
# it writes under run/ (git-ignored): the camera's state in
# run/state/camera.json, lighttpd's configuration and error log in
# run/lighttpd/.
set -euo pipefail
cd "$(dirname "$0")/.."

PORT=${PORT:-8080}
BUILD=${BUILD:-build}
MODE=${MODE:-cgi}
case "$MODE" in
  cgi | fastcgi) ;;
  *) echo "MODE is cgi or fastcgi, not '$MODE'" >&2; exit 2 ;;
esac
FORM=${FORM:-specified}
case "$FORM" in
  specified | standard) ;;
  *) echo "FORM is specified or standard, not '$FORM'" >&2; exit 2 ;;
esac
TLS=${TLS:-}
TLSPORT=${TLSPORT:-8443}
case "$TLS" in
  '' | 0) TLS= ;;
  1) ;;
  *) echo "TLS is 1 or empty, not '$TLS'" >&2; exit 2 ;;
esac
case "$TLSPORT" in
  '' | *[!0-9]*) echo "TLSPORT must be a number, not '$TLSPORT'" >&2; exit 2 ;;
esac
case "$PORT" in
  '' | *[!0-9]*) echo "PORT must be a number, not '$PORT'" >&2; exit 2 ;;
esac
if [ "$PORT" -lt 1 ] || [ "$PORT" -gt 65535 ]; then
  echo "PORT must be between 1 and 65535" >&2
  exit 2
fi

scripts/deps.sh run
if [ -n "$TLS" ]; then
  missing=
  command -v openssl >/dev/null || missing="$missing openssl"
  [ -e /usr/lib/lighttpd/mod_openssl.so ] || missing="$missing lighttpd-mod-openssl"
  if [ -n "$missing" ]; then
    echo "TLS=1 needs:$missing; install with: apt-get install --no-install-recommends$missing" >&2
    exit 1
  fi
fi
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target configd device_service discoveryd notifyd

root=$(pwd)
rundir="$root/run"
mkdir -p "$rundir/state" "$rundir/www" "$rundir/lighttpd"
# The runtime directory (nonce key, replay cache, event store): only its
# owner may use it.
mkdir -p "$rundir/runtime"
chmod 700 "$rundir/runtime"
conf="$rundir/lighttpd/lighttpd.conf"
endpoint_conf="$rundir/lighttpd/onvif-$MODE.conf"
sed -e "s|@CGI@|$root/$BUILD/bin/device_service|g" \
    -e "s|@SOCKET@|$rundir/lighttpd/onvif.socket|g" \
    -e "s|\"bin-environment\" => (|\"bin-environment\" => (\"ONVIF_RUNTIME_DIR\" => \"$rundir/runtime\", |" \
    "deploy/onvif-$MODE.conf.in" >"$endpoint_conf"
sed -e "s|@BIND@|127.0.0.1|g" \
    -e "s|@PORT@|$PORT|g" \
    -e "s|@ENDPOINT@|$endpoint_conf|g" \
    -e "s|@DOCROOT@|$rundir/www|g" \
    -e "s|@ERRORLOG@|$rundir/lighttpd/error.log|g" \
    -e "s|@BREAKAGELOG@|$rundir/lighttpd/cgi.log|g" \
    -e "s|@FORM@|$FORM|g" \
    deploy/lighttpd.conf.in >"$conf"
printf '\nsetenv.add-environment += ( "ONVIF_RUNTIME_DIR" => "%s" )\n' "$rundir/runtime" >>"$conf"
# USERS=name:password[,...]: authentication on, with these Administrators in
# run/auth/users (mode 0600); the nonce key and the replay cache are kept in
# run/runtime.
if [ -n "${USERS:-}" ]; then
  mkdir -p "$rundir/auth"
  chmod 700 "$rundir/auth"
  users="$rundir/auth/users"
  esc() { local t=${1//%/%25}; printf '%s' "${t//:/%3A}"; }
  ( umask 077
    echo "# written by make run: name:level:password"
    IFS=, read -ra entries <<<"$USERS"
    for entry in "${entries[@]}"; do
      name=${entry%%:*} password=${entry#*:}
      if [ -z "$name" ] || [ "$name" = "$entry" ]; then
        echo "USERS takes name:password pairs separated by commas" >&2; exit 2
      fi
      printf '%s:Administrator:%s\n' "$(esc "$name")" "$(esc "$password")"
    done ) >"$users.new" || exit 2
  chmod 600 "$users.new"
  mv "$users.new" "$users"
  cat >>"$conf" <<EOF

# Authentication (make run USERS=...): the credentials file, handed to the
# CGI in its environment.
setenv.add-environment += (
  "ONVIF_USERS" => "$users",
)
EOF
fi
# A small picture beside the service, which the CGI names as every
# profile's snapshot address (ONVIF_SNAPSHOT_URI).
cp tests/support/snapshot.jpg "$rundir/www/snapshot.jpg"
cat >>"$conf" <<EOF

setenv.add-environment += ("ONVIF_SNAPSHOT_URI" => "/snapshot.jpg?profile=%t")
mimetype.assign = (".jpg" => "image/jpeg")
EOF
# TLS=1: a self-signed certificate for 127.0.0.1 and the HTTPS snippet.
if [ -n "$TLS" ]; then
  tlsdir="$rundir/tls"
  mkdir -p "$tlsdir"
  chmod 700 "$tlsdir"
  if [ ! -s "$tlsdir/certificate.pem" ] || [ ! -s "$tlsdir/key.pem" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=127.0.0.1" \
      -addext "subjectAltName=IP:127.0.0.1" -keyout "$tlsdir/key.pem" -out "$tlsdir/certificate.pem" 2>/dev/null \
      || { echo "openssl could not make a certificate" >&2; exit 1; }
    chmod 600 "$tlsdir/key.pem"
  fi
  sed -e "s|@HTTPSBIND@|127.0.0.1:$TLSPORT|g" \
      -e "s|@CERTIFICATE@|$tlsdir/certificate.pem|g" \
      -e "s|@PRIVATEKEY@|$tlsdir/key.pem|g" \
      deploy/onvif-https.conf.in >"$rundir/lighttpd/onvif-https.conf"
  printf '\n# HTTPS beside HTTP (make run TLS=1).\ninclude "%s"\n' "$rundir/lighttpd/onvif-https.conf" >>"$conf"
fi
lighttpd=$(command -v lighttpd || echo /usr/sbin/lighttpd)
"$lighttpd" -tt -f "$conf"

pids=()
addedroute=
stopall() {
  trap - INT TERM EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$addedroute" ]; then ip route del "$addedroute" dev lo 2>/dev/null || true; fi
}
trap stopall INT TERM EXIT

# configd serves only its own uid, root and the uids it is given: here the
# uid lighttpd runs the CGI as.  lighttpd runs CGIs as the user it runs as
# (server.username, when the configuration sets one and lighttpd starts as
# root; otherwise the user who starts it).
webuser=$(sed -n 's/^[[:space:]]*server\.username[[:space:]]*=[[:space:]]*"\([^"]*\)".*/\1/p' "$conf" | tail -1)
if [ -n "$webuser" ] && [ "$(id -u)" -eq 0 ]; then
  cgiuid=$(id -u "$webuser")
else
  cgiuid=$(id -u)
fi
[ "$(id -u)" -eq 0 ] && chown "$cgiuid" "$rundir/runtime"
"$BUILD/bin/configd" --state "$rundir/state/camera.json" --advertise "127.0.0.1:$PORT" --allow-uid "$cgiuid" &
pids+=($!)
sleep 0.3
if ! kill -0 "${pids[0]}" 2>/dev/null; then
  echo "configd did not start (see its message above)" >&2
  exit 1
fi
"$lighttpd" -D -f "$conf" &
pids+=($!)
sleep 0.3
if ! kill -0 "${pids[1]}" 2>/dev/null; then
  echo "lighttpd did not start; see $rundir/lighttpd/error.log (is port $PORT taken? try PORT=8081 make run)" >&2
  exit 1
fi

# Probes to the discovery group from this machine reach discoveryd on lo
# only when the group is routed to lo; with a default route they would
# leave by another interface.
group=239.255.255.250
routeinfo=
if ip route get "$group" 2>/dev/null | grep -qw 'dev lo'; then
  routeinfo="the group is routed to lo"
elif [ "$(id -u)" -eq 0 ] && ip link set lo multicast on 2>/dev/null && ip route add "$group/32" dev lo 2>/dev/null; then
  addedroute="$group/32"
  routeinfo="route $group/32 dev lo added (taken away at Ctrl-C)"
else
  routeinfo="for a search from this machine, run: sudo ip link set lo multicast on && sudo ip route add $group/32 dev lo"
fi
"$BUILD/bin/discoveryd" --interface lo --port "$PORT" &
pids+=($!)
sleep 0.3
if ! kill -0 "${pids[2]}" 2>/dev/null; then
  echo "discoveryd did not start (see its message above; is UDP port 3702 taken?)" >&2
  exit 1
fi

"$BUILD/bin/notifyd" --runtime-dir "$rundir/runtime" &
pids+=($!)
sleep 0.3
if ! kill -0 "${pids[3]}" 2>/dev/null; then
  echo "notifyd did not start (see its message above)" >&2
  exit 1
fi

endpoint="http://127.0.0.1:$PORT/onvif/device_service"
tlsinfo="off (TLS=1 make run serves HTTPS too)"
[ -n "$TLS" ] && tlsinfo="https://127.0.0.1:$TLSPORT/onvif/device_service (self-signed: curl --cacert run/tls/certificate.pem)"
userinfo="none: no credentials asked for (make run USERS=admin:secret)"
[ -n "${USERS:-}" ] && userinfo="run/auth/users: WS-UsernameToken or HTTP Digest asked for"
# With USERS, the first user's name and password for the curl line.
credentials=""
if [ -n "${USERS:-}" ]; then
  first=${USERS%%,*}
  credentials=" --digest -u $(printf '%q' "$first")"
fi
cat <<INFO

The camera is up ($MODE mode).
  endpoint    $endpoint
  https       $tlsinfo
  discovery   discoveryd answers WS-Discovery probes on lo (239.255.255.250:3702)
              $routeinfo
  events      notifyd pushes to push subscribers; the event store is in run/runtime
  form        $FORM (FORM=standard make run for the other)
  state file  run/state/camera.json (edit it while stopped; Ctrl-C stops)
  users       $userinfo

Try it:
  curl -s$credentials -H 'Content-Type: application/soap+xml' --data '<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><GetDeviceInformation xmlns="http://www.onvif.org/ver10/device/wsdl"/></s:Body></s:Envelope>' $endpoint

Raise an event (pull points and push subscribers of the standard form receive it):
  $BUILD/bin/configd event --topic tns1:VideoSource/MotionAlarm --source VideoSourceConfigurationToken=VideoSourceConfig_1 --data State=true

INFO

# Whichever ends first, the other is stopped.
wait -n "${pids[@]}" || true
