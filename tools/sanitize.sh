#!/usr/bin/env bash
# Runs the pytest suite against the module built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   tools/sanitize.sh VENV_DIR [PYTEST_ARGS...]
#
# VENV_DIR must hold the build and test tools already (tools/venv.sh
# --tools-only makes one). The module is built with g++ (SANITIZE_CXX to
# choose another GCC) into build/sanitize-<wheel tag>, kept apart from the
# ordinary build so that neither rebuilds the other, and installed into
# VENV_DIR. It is also the build with DATAFALA_FAILING_NEW, whose operator
# new fails on request, so that the allocation sweep reaches the C++
# allocations (tests/python/test_allocation_failures.py). The interpreter itself is not instrumented, so the ASan runtime
# must be loaded before it: LD_PRELOAD. The run uses
#   PYTHONMALLOC=malloc   every Python object from malloc, where ASan sees
#                         overflows and uses after free;
#   detect_leaks=0        CPython does not free everything at exit, by
#                         design, so a leak report would be about it and not
#                         about the module (leaks of the module are what
#                         tests/python/test_leaks.py measures);
#   halt_on_error=1       the first UBSan report ends the run.
set -euo pipefail

if [ "$#" -lt 1 ]; then
  echo "usage: $0 VENV_DIR [PYTEST_ARGS...]" >&2
  exit 2
fi
venv="$(cd "$1" && pwd)"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cxx="${SANITIZE_CXX:-g++}"
export PIP_DISABLE_PIP_VERSION_CHECK=1 PIP_NO_INPUT=1

asan_runtime="$("$cxx" -print-file-name=libasan.so)"
# ASan finds the C++ runtime's __cxa_throw when it starts, so the runtime must
# be loaded with it: the interpreter does not link it, and a C++ exception
# thrown by the module (the failing operator new's std::bad_alloc) would
# otherwise stop the process in ASan's interceptor.
cxx_runtime="$("$cxx" -print-file-name=libstdc++.so.6)"
if [ ! -e "$asan_runtime" ] || [ ! -e "$cxx_runtime" ]; then
  echo "error: $cxx has no libasan.so or libstdc++.so.6 (got '$asan_runtime', '$cxx_runtime'); install its libasan" >&2
  exit 1
fi

echo "Building datafala with address,undefined sanitizers into $venv" >&2
(
  cd "$root"
  PATH="$venv/bin:$PATH" CXX="$cxx" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" \
    "$venv/bin/python" -m pip install -q --no-build-isolation --no-deps --force-reinstall \
    -C cmake.define.DATAFALA_SANITIZE=address,undefined -C cmake.define.DATAFALA_WERROR=ON \
    -C cmake.define.DATAFALA_ASSERTIONS=ON -C cmake.define.DATAFALA_FAILING_NEW=ON \
    -C cmake.build-type=RelWithDebInfo -C "build-dir=build/sanitize-{wheel_tag}" .
)

module="$("$root/tools/check-module-links.sh" "$venv/bin/python" libasan "the ASan runtime")"

echo "== pytest under ASan + UBSan ($module)" >&2
cd "$root"
LD_PRELOAD="$asan_runtime:$cxx_runtime${LD_PRELOAD:+:$LD_PRELOAD}" \
  PYTHONMALLOC=malloc \
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
  UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
  DATAFALA_FAILING_NEW_EXPECTED=1 \
  "$venv/bin/python" -m pytest tests/python "$@"
