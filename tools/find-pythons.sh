#!/usr/bin/env bash
# Prints every usable CPython 3.12 or newer on this machine, one path per
# line, one interpreter per minor version, oldest minor version first.
#
# Looks in the pyenv versions (<pyenv root>/versions/*/bin/python3.N), in
# /usr/bin and /usr/local/bin, and on PATH, for files named python3.N.
# Every candidate is run, so a pyenv shim that has no version selected, a
# broken symlink or a look-alike is left out. A candidate must be CPython
# with the GIL (not a free-threaded build), have the headers an extension
# module builds against, and be able to create a virtual environment with
# pip. Several interpreters of one minor version: the highest patch release
# wins, then the first one found.
#
# Exits 1 with a message on stderr when none qualifies.
set -euo pipefail

min_minor=12

candidates=()
add_matches() { # dir -> appends the python3.N files in dir
  local f
  for f in "$1"/python3.*; do
    [[ "$(basename "$f")" =~ ^python3\.[0-9]+$ ]] || continue
    [ -x "$f" ] && candidates+=("$f")
  done
  return 0
}

pyenv_root=""
if command -v pyenv >/dev/null 2>&1; then
  pyenv_root="$(pyenv root 2>/dev/null || true)"
elif [ -x "$HOME/.pyenv/bin/pyenv" ]; then
  pyenv_root="$("$HOME/.pyenv/bin/pyenv" root 2>/dev/null || true)"
fi
[ -n "$pyenv_root" ] || pyenv_root="${PYENV_ROOT:-$HOME/.pyenv}"
for bindir in "$pyenv_root"/versions/*/bin; do
  [ -d "$bindir" ] && add_matches "$bindir"
done
add_matches /usr/bin
add_matches /usr/local/bin
IFS=: read -r -a path_dirs <<<"${PATH:-}"
for dir in "${path_dirs[@]}"; do
  [ -n "$dir" ] && [ -d "$dir" ] && add_matches "$dir"
done

# Prints "minor micro" for a usable interpreter, or a reason it is not.
probe='
import sys, sysconfig, os
v = sys.version_info
if sys.implementation.name != "cpython":
    print("skip: not CPython")
elif sysconfig.get_config_var("Py_GIL_DISABLED"):
    print("skip: free-threaded build")
elif not os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")):
    print("skip: no Python.h (development headers missing)")
else:
    try:
        import venv, ensurepip
    except ImportError as e:
        print("skip: cannot create a virtual environment with pip (%s)" % e)
    else:
        print(v[0], v[1], v[2])
'

declare -A best_path=() best_micro=() seen=()
for py in "${candidates[@]}"; do
  real="$(readlink -f "$py" 2>/dev/null || echo "$py")"
  [ -n "${seen[$real]:-}" ] && continue
  seen[$real]=1
  name_minor="${py##*/python3.}"
  [ "$name_minor" -ge "$min_minor" ] 2>/dev/null || continue
  out="$(env -u PYTHONPATH -u PYTHONHOME timeout 30 "$py" -I -c "$probe" </dev/null 2>/dev/null || true)"
  case "$out" in
    "3 $name_minor "*) ;;
    skip:*) echo "find-pythons: leaving out $py: ${out#skip: }" >&2; continue ;;
    *) continue ;;  # does not run, or is not the version its name says
  esac
  read -r _ minor micro <<<"$out"
  if [ -z "${best_path[$minor]:-}" ] || [ "$micro" -gt "${best_micro[$minor]}" ]; then
    best_path[$minor]="$py"
    best_micro[$minor]="$micro"
  fi
done

if [ "${#best_path[@]}" -eq 0 ]; then
  echo "error: found no usable CPython 3.$min_minor or newer (looked in $pyenv_root/versions," \
       "/usr/bin, /usr/local/bin and PATH for python3.N with headers and venv)." >&2
  echo "Install one, e.g. 'apt-get install python3.12-dev python3.12-venv' or 'pyenv install 3.12'." >&2
  exit 1
fi

printf '%s\n' "${!best_path[@]}" | sort -n | while read -r minor; do
  printf '%s\n' "${best_path[$minor]}"
done
