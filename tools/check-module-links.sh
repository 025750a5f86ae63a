#!/usr/bin/env bash
# Prints the paths of the extension modules datafala and
# datafala_spans._datafala_spans that PYTHON imports, on one line, after checking that each links a library whose name
# matches PATTERN; exits 1 otherwise. A build without what a test run is
# meant to check (a sanitizer runtime, a standard library) would pass the
# tests without checking anything. With --not, checks the opposite: that
# neither module links such a library (a wheel's modules carry their C++
# runtime, and must not need the system's).
#
#   tools/check-module-links.sh [--not] PYTHON PATTERN WHAT
set -euo pipefail

want_linked=1
if [ "${1:-}" = "--not" ]; then
  want_linked=0
  shift
fi
if [ "$#" -ne 3 ]; then
  echo "usage: $0 [--not] PYTHON PATTERN WHAT" >&2
  exit 2
fi
# From /tmp, so that no datafala/ of the working directory is imported; the
# interpreter's path made absolute first (not resolved: a venv's python is a link).
python="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
paths=()
# A submodule is looked up in its package's folder without importing the
# package: the package's __init__ would load the extension, which a
# sanitizer build may load only under its runtime.
locate='
import importlib.machinery as m, importlib.util as u, sys
package, _, name = sys.argv[1].rpartition(".")
where = u.find_spec(package).submodule_search_locations if package else None
print(m.PathFinder.find_spec(name, where).origin)'
for name in datafala datafala_spans._datafala_spans; do
  module="$(cd /tmp && "$python" -c "$locate" "$name")"
  # ldd's output is read whole first: `ldd | grep -q` can kill ldd with SIGPIPE
  # when grep stops at the match, and pipefail then reports no match.
  libraries="$(ldd "$module")"
  linked=0
  grep -q -- "$2" <<<"$libraries" && linked=1
  if [ "$linked" -ne "$want_linked" ]; then
    if [ "$want_linked" -eq 1 ]; then
      echo "error: $module is not linked with $3" >&2
    else
      echo "error: $module is linked with $3:" >&2
      grep -- "$2" <<<"$libraries" >&2
    fi
    exit 1
  fi
  paths+=("$module")
done
echo "${paths[*]}"
