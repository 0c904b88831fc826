#!/usr/bin/env bash
# Installs the Debian packages that the project needs, when missing.
#
#   scripts/deps.sh            what `make test` needs (everything)
#   scripts/deps.sh run        what `make run` needs (build and serve)
#   scripts/deps.sh --simulate asks apt to resolve the whole list as a fresh
#                              machine would (nothing is installed); exits 0
#                              when it resolves, 1 when not, 77 without apt
#
# As root it uses apt-get; otherwise it prints the command to run and fails.
# The lists are scripts/packages-run.txt and scripts/packages-test.txt.
#
# Packages of the camera's architecture (name:armel) share "Multi-Arch: same"
# libraries with the host (libc6, libgcc-s1, libstdc++6), whose two
# architectures must be installed at one version.  When the host's copy
# comes from an archive that carries no armel build of that version (the
# security archive, say), apt's resolver gives up on the indirect
# dependency; naming the armel copy at the host's installed version in the
# same install resolves it.
set -euo pipefail
cd "$(dirname "$0")/.."

set_name=test
case "${1:-}" in
  '' | test) ;;
  run) set_name=run ;;
  --simulate) set_name=simulate ;;
  -h | --help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "deps.sh: unknown argument '$1' (run, test or --simulate)" >&2; exit 2 ;;
esac

# dpkg waits at most this long for another install to finish.
lock_timeout=${DEPS_LOCK_TIMEOUT:-300}

words() { grep -hv '^\s*#' "$@" | tr -s ' \t\n' '\n' | sed '/^$/d'; }
lists=(scripts/packages-run.txt)
[ "$set_name" != run ] && lists+=(scripts/packages-test.txt)

# name@command: needed only when the command is missing.
wanted=()
for w in $(words "${lists[@]}"); do
  case "$w" in
    *@*) command -v "${w#*@}" >/dev/null 2>&1 || wanted+=("${w%@*}") ;;
    *) wanted+=("$w") ;;
  esac
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The armel copies of the host's Multi-Arch: same libraries, at the host's
# versions, when the archive has them at that version.
armel_pins() {
  local p v host
  host=$(dpkg --print-architecture)
  for p in libc6 libgcc-s1 libstdc++6 gcc-12-base; do
    v=$(dpkg-query -W -f='${Version}' "$p:$host" 2>/dev/null) || continue
    [ -n "$v" ] || continue
    if apt-cache madison "$p:armel" 2>/dev/null | awk -F'|' '{gsub(/ /,"",$2); print $2}' | grep -qxF "$v"; then
      printf '%s\n' "$p:armel=$v"
    fi
  done
}

apt_opts=(-y --no-install-recommends -o "DPkg::Lock::Timeout=$lock_timeout")

if [ "$set_name" = simulate ]; then
  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg >/dev/null 2>&1; then
    echo "deps.sh --simulate: skipped, no apt-get or dpkg on this machine"
    exit 77
  fi
  if ! dpkg --print-foreign-architectures | grep -qx armel; then
    echo "deps.sh --simulate: skipped, dpkg does not know the armel architecture yet (scripts/deps.sh adds it)"
    exit 77
  fi
  # A fresh machine's state as far as the camera's architecture goes: this
  # machine's dpkg status less every armel package, so that those resolve
  # anew against the host's libraries whatever an earlier install left.
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/\nArchitecture: armel\n/' /var/lib/dpkg/status >"$tmp/status"
  mapfile -t pins < <(armel_pins)
  if apt-get -s "${apt_opts[@]}" -o "Dir::State::status=$tmp/status" install "${wanted[@]}" "${pins[@]}" >"$tmp/out" 2>&1; then
    echo "deps.sh --simulate: the package lists resolve on a fresh machine ($(grep -c '^Inst ' "$tmp/out") packages to install)"
    exit 0
  fi
  echo "deps.sh --simulate: apt cannot resolve the package lists on a fresh machine:" >&2
  sed -n '/unmet dependencies/,$p' "$tmp/out" >&2
  grep -E '^E:' "$tmp/out" >&2 || true
  exit 1
fi

missing=()
for p in "${wanted[@]}"; do installed "$p" || missing+=("$p"); done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "install them with: sudo scripts/deps.sh${1:+ $1}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
updated=0
update() {
  [ $updated -eq 1 ] && return 0
  updated=1
  apt-get -o "DPkg::Lock::Timeout=$lock_timeout" update || echo "deps.sh: apt-get update failed; going on with the package lists there are" >&2
}
if printf '%s\n' "${missing[@]}" | grep -q ':armel$' && ! dpkg --print-foreign-architectures | grep -qx armel; then
  dpkg --add-architecture armel
  update
fi
[ -n "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v '^lock$\|^partial$' || true)" ] || update

attempt() {
  local pins=()
  printf '%s\n' "${missing[@]}" | grep -q ':armel$' && mapfile -t pins < <(armel_pins)
  apt-get install "${apt_opts[@]}" "${missing[@]}" "${pins[@]}"
}
attempt && exit 0
update
attempt && exit 0

# Say which package cannot be installed, and why.
echo >&2
echo "deps.sh: the install failed; each missing package alone:" >&2
mapfile -t pins < <(armel_pins)
for p in "${missing[@]}"; do
  extra=()
  case "$p" in *:armel) extra=("${pins[@]}") ;; esac
  if out=$(apt-get -s "${apt_opts[@]}" install "$p" "${extra[@]}" 2>&1); then
    echo "  $p: resolves alone" >&2
  else
    echo "  $p: cannot be installed:" >&2
    printf '%s\n' "$out" | grep -E '^ |^E:' | sed 's/^/    /' >&2
  fi
done
exit 1
