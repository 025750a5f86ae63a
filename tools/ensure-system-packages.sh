#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet.
#
#   tools/ensure-system-packages.sh libgtest-dev [more packages...]
#
# Packages already installed cost one dpkg-query each and nothing else. The
# rest are installed with apt-get in one go; the package lists are refreshed
# (apt-get update) only when that first attempt fails, which is what happens
# on a machine whose lists are missing or stale. Needs no terminal: it runs
# the same with CI=true and stdin closed.
set -euo pipefail

if [ "$#" -eq 0 ]; then
  echo "usage: $0 PACKAGE..." >&2
  exit 2
fi

is_installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]
}

# Sets `missing` to those of the named packages that are not installed.
find_missing() {
  missing=()
  local pkg
  for pkg in "$@"; do
    is_installed "$pkg" || missing+=("$pkg")
  done
}

find_missing "$@"
[ "${#missing[@]}" -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
  echo "error: missing system packages: ${missing[*]}; no apt-get here to install them" >&2
  exit 1
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo -n)
  else
    echo "error: missing system packages: ${missing[*]}; run as root or install them by hand" >&2
    exit 1
  fi
fi

# One install at a time from this script: under `make -j` several targets
# ask for packages at once, and apt-get update does not wait for the lock of
# the package lists. Whoever waited looks again at what is still missing.
exec 9>"${TMPDIR:-/tmp}/datafala-system-packages.lock"
flock 9
find_missing "${missing[@]}"
[ "${#missing[@]}" -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# Wait for a concurrent apt or dpkg run instead of failing on its lock.
apt_opts=(-y -q --no-install-recommends -o DPkg::Lock::Timeout=600)

echo "Installing system packages: ${missing[*]}" >&2
if ! "${as_root[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}" </dev/null; then
  echo "apt-get install failed; refreshing the package lists and retrying" >&2
  "${as_root[@]}" apt-get update -q -o DPkg::Lock::Timeout=600 </dev/null
  "${as_root[@]}" apt-get install "${apt_opts[@]}" "${missing[@]}" </dev/null
fi

find_missing "${missing[@]}"
if [ "${#missing[@]}" -ne 0 ]; then
  echo "error: could not install: ${missing[*]}" >&2
  exit 1
fi
