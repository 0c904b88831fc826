#!/usr/bin/env bash
# Two network namespaces joined by a veth pair, for discoveryd's tests:
#
#   tests/discoveryd/netns.sh COMMAND...
#
# The camera's namespace gets 192.0.2.1/24 on disc-cam, the client's
# 192.0.2.2/24 on disc-cli (TEST-NET-1, never routed); each has lo and a
# route for 224.0.0.0/4 on its veth, and nothing else, so no datagram can
# leave the pair.  COMMAND runs inside the client's namespace with
# DISC_CAM_NS naming the camera's (for `ip netns exec`), DISC_CAM_IF,
# DISC_CAM_ADDR and DISC_CLI_ADDR set.  The namespaces are removed at the
# end.  Exit 77 (a skipped test), with a message, when they cannot be made.
set -uo pipefail

cam="disc-cam-$$"
cli="disc-cli-$$"
cleanup() {
  ip netns pids "$cam" 2>/dev/null | xargs -r kill 2>/dev/null
  ip netns pids "$cli" 2>/dev/null | xargs -r kill 2>/dev/null
  ip netns del "$cam" 2>/dev/null
  ip netns del "$cli" 2>/dev/null
}
trap cleanup EXIT

if ! command -v ip >/dev/null || ! ip netns add "$cam" 2>/dev/null; then
  echo "discovery: SKIPPED: cannot create a network namespace (ip netns add needs root and iproute2)" >&2
  exit 77
fi
if ! ip netns add "$cli" || ! ip -n "$cam" link add disc-cam type veth peer name disc-cli netns "$cli"; then
  echo "discovery: SKIPPED: cannot create a veth pair between namespaces" >&2
  exit 77
fi
set -e
ip -n "$cam" link set lo up
ip -n "$cli" link set lo up
ip -n "$cam" addr add 192.0.2.1/24 dev disc-cam
ip -n "$cli" addr add 192.0.2.2/24 dev disc-cli
ip -n "$cam" link set disc-cam up
ip -n "$cli" link set disc-cli up
ip -n "$cam" route add 224.0.0.0/4 dev disc-cam
ip -n "$cli" route add 224.0.0.0/4 dev disc-cli
set +e

# Nothing but the pair: no link or route besides lo and the veth.
for ns in "$cam" "$cli"; do
  off=$(ip -n "$ns" -4 route show table all | grep -v -E 'dev (lo|disc-cam|disc-cli)( |$)')
  [ -z "$off" ] || { echo "discovery: namespace $ns has other routes: $off" >&2; exit 1; }
done

export DISC_CAM_NS="$cam" DISC_CAM_IF=disc-cam DISC_CAM_ADDR=192.0.2.1 DISC_CLI_ADDR=192.0.2.2
ip netns exec "$cli" "$@"
