#!/usr/bin/env bash
# Creates or refreshes the virtual environment of one interpreter.
#
#   tools/venv.sh [--tools-only] [--requirements FILE] [--extra-requirements FILE]... PYTHON VENV_DIR
#
# Creates VENV_DIR with PYTHON when it is missing or no longer runs (say the
# interpreter it came from is gone), installs the build and test tools, and
# then builds and installs the project into it. The build directory of
# scikit-build-core, build/<wheel tag>, keeps rebuilds incremental, so
# reinstalling every time costs little. --tools-only stops before the project.
#
# The tools are the project's own requirements, read from pyproject.toml
# ([build-system] requires and the `test` extra), with those of
# tools/requirements-dev.txt; or FILE alone, with --requirements. Each
# --extra-requirements FILE is installed after them (say the engines of
# tests/engines). Each of these sets is installed again only when it changed
# since its last install: a stamp in VENV_DIR holds its hash.
#
# Extra CMake definitions for the module build come from DATAFALA_CMAKE_DEFINES
# (space-separated NAME=VALUE, default DATAFALA_WERROR=ON).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
requirements=""
extra_requirements=()
tools_only=0
while [ "$#" -gt 2 ]; do
  case "$1" in
    --tools-only) tools_only=1; shift ;;
    --requirements) requirements="$(realpath "$2")"; shift 2 ;;
    --extra-requirements) extra_requirements+=("$(realpath "$2")"); shift 2 ;;
    *) break ;;
  esac
done
if [ "$#" -ne 2 ]; then
  echo "usage: $0 [--tools-only] [--requirements FILE] [--extra-requirements FILE]... PYTHON VENV_DIR" >&2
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

# Installs requirements FILE when its hash differs from that of the stamp
# named NAME, left by its last install.
install_when_changed() { # name file
  local stamp="$venv/.requirements-$1.sha256" sum
  sum="$(sha256sum "$2" | cut -d' ' -f1)"
  if [ "$(cat "$stamp" 2>/dev/null || true)" != "$sum" ]; then
    echo "Installing $(realpath --relative-to="$root" "$2") into $venv" >&2
    "$venv/bin/python" -m pip install -q -r "$2"
    echo "$sum" >"$stamp"
  fi
}

# A stamp name for a file of the source tree: its path, say
# tests-engines-requirements.txt.
stamp_name() { realpath --relative-to="$root" "$1" | tr '/' '-'; }

if [ -n "$requirements" ]; then
  install_when_changed "$(stamp_name "$requirements")" "$requirements"
else
  # pyproject.toml's lists, written out as a requirements file in the venv,
  # so that what was installed can be read there.
  project="$venv/.requirements-project.txt"
  "$python" - "$root/pyproject.toml" "$root/tools/requirements-dev.txt" >"$project" <<'PY'
import sys
import tomllib

with open(sys.argv[1], "rb") as f:
    pyproject = tomllib.load(f)
print("# pyproject.toml: [build-system] requires, and [project.optional-dependencies] test")
print(*pyproject["build-system"]["requires"], *pyproject["project"]["optional-dependencies"]["test"], sep="\n")
with open(sys.argv[2], encoding="utf-8") as f:
    print(f.read(), end="")
PY
  install_when_changed project "$project"
fi
for file in "${extra_requirements[@]}"; do
  install_when_changed "$(stamp_name "$file")" "$file"
done

[ "$tools_only" -eq 1 ] && exit 0

defines=()
for d in ${DATAFALA_CMAKE_DEFINES-DATAFALA_WERROR=ON}; do
  defines+=(-C "cmake.define.$d")
done
echo "Building and installing datafala into $venv" >&2
# The venv's bin first, so the build finds the venv's cmake and ninja. Every
# venv of one Python version builds in one tree (build/<wheel tag>), so one
# build at a time holds it (tools/module-tree-lock.sh).
PATH="$venv/bin:$PATH" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" \
  "$root/tools/module-tree-lock.sh" "$venv/bin/python" \
  "$venv/bin/python" -m pip install --no-build-isolation --no-deps --force-reinstall \
  "${defines[@]}" "$root"
