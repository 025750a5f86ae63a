#!/usr/bin/env bash
# Creates or refreshes the virtual environment of one interpreter.
#
#   tools/venv.sh [--tools-only] [--requirements FILE] PYTHON VENV_DIR
#
# Creates VENV_DIR with PYTHON when it is missing or no longer runs (say the
# interpreter it came from is gone), installs tools/requirements-test.txt (or
# FILE) when that file changed since the last install, and then builds and
# installs the project into it. The build directory of scikit-build-core,
# build/<wheel tag>, keeps rebuilds incremental, so reinstalling every time
# costs little. --tools-only stops before the project.
#
# Extra CMake definitions for the module build come from DATAFALA_CMAKE_DEFINES
# (space-separated NAME=VALUE, default DATAFALA_WERROR=ON).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
requirements="$root/tools/requirements-test.txt"
tools_only=0
while [ "$#" -gt 2 ]; do
  case "$1" in
    --tools-only) tools_only=1; shift ;;
    --requirements) requirements="$(realpath "$2")"; shift 2 ;;
    *) break ;;
  esac
done
if [ "$#" -ne 2 ]; then
  echo "usage: $0 [--tools-only] [--requirements FILE] PYTHON VENV_DIR" >&2
  exit 2
fi
python="$1"
venv="$2"
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1

want="$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
have="$("$venv/bin/python" -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null || true)"
if [ "$have" != "$want" ]; then
  [ -e "$venv" ] && echo "Recreating $venv (its interpreter does not run or is not $want)" >&2
  rm -rf "$venv"
  echo "Creating $venv with $python" >&2
  "$python" -m venv "$venv"
fi

stamp="$venv/.requirements-test.sha256"
sum="$(sha256sum "$requirements" | cut -d' ' -f1)"
if [ "$(cat "$stamp" 2>/dev/null || true)" != "$sum" ]; then
  echo "Installing build and test tools into $venv" >&2
  "$venv/bin/python" -m pip install -q -r "$requirements"
  echo "$sum" >"$stamp"
fi

[ "$tools_only" -eq 1 ] && exit 0

defines=()
for d in ${DATAFALA_CMAKE_DEFINES-DATAFALA_WERROR=ON}; do
  defines+=(-C "cmake.define.$d")
done
echo "Building and installing datafala into $venv" >&2
# The venv's bin first, so the build finds the venv's cmake and ninja.
PATH="$venv/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" \
  "$venv/bin/python" -m pip install --no-build-isolation --no-deps --force-reinstall \
  "${defines[@]}" "$root"
