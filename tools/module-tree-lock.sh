#!/usr/bin/env bash
# Runs COMMAND while holding the lock of the module's build tree for PYTHON's
# version. The venvs of one version, the packaging test and the wheel all
# build the module in scikit-build-core's build/<wheel tag> (pyproject.toml),
# and two builds in one tree at once would break each other; under
# `make -j` the second waits for the first, then finds its work done.
#
#   tools/module-tree-lock.sh PYTHON COMMAND...
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 PYTHON COMMAND..." >&2
  exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$("$1" -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
shift
mkdir -p "$root/build"
exec flock "$root/build/.module-tree-$version.lock" "$@"
