#!/usr/bin/env bash
# Builds and tests datafala with toolchains other than the default g++ and
# libstdc++ on x86-64.
#
#   tools/toolchains.sh arm64
#       cross-compiles the core, its C++ tests and the fuzz replays for
#       AArch64 with aarch64-linux-gnu-g++ (cmake/aarch64-linux-gnu.cmake)
#       into build/arm64, and runs the tests (ctest, but the slow calendar
#       sweep and the fuzz label) and the fuzz corpus replay (ASan + UBSan)
#       under qemu-aarch64
#   tools/toolchains.sh clang VENV_DIR [PYTEST_ARGS...]
#       builds the core and its C++ tests with clang++-14 and libc++ into
#       build/clang and runs ctest but the slow calendar sweep; builds the
#       module the same way into build/clang-<wheel tag>, installs it into
#       VENV_DIR (which must hold the build and test tools already:
#       tools/venv.sh --tools-only) and runs pytest there
#
# Both build with warnings as errors. GoogleTest is built from the sources
# Debian ships in /usr/src/googletest with the same toolchain: Debian's
# libgtest is built for x86-64 against libstdc++. cmake and ninja are looked
# up on PATH; CTEST_ARGS (space-separated) go to ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs"
gtest_src=/usr/src/googletest
ninja_args=(-G Ninja -DCMAKE_MAKE_PROGRAM="$(command -v ninja)")
# shellcheck disable=SC2206  # CTEST_ARGS is split on spaces on purpose
ctest_args=(${CTEST_ARGS:-})

# A build directory configured with another generator or toolchain cannot be
# reused by cmake; start it afresh. The toolchain is told by a stamp of the
# configuring arguments.
configure() { # dir cmake-args...
  local dir="$1" stamp
  shift
  stamp="$(printf '%s\n' "$@" | sha256sum | cut -d' ' -f1)"
  if [ -f "$dir/CMakeCache.txt" ] && [ "$(cat "$dir/.toolchain-args" 2>/dev/null || true)" != "$stamp" ]; then
    echo "$dir was configured differently; starting it afresh" >&2
    rm -rf "$dir"
  fi
  cmake "${ninja_args[@]}" -B "$dir" "$@" >/dev/null
  echo "$stamp" >"$dir/.toolchain-args"
}

# GoogleTest built and installed into PREFIX; prints its package directory.
build_googletest() { # build-dir prefix cmake-args...
  local dir="$1" prefix="$2"
  shift 2
  [ -f "$gtest_src/CMakeLists.txt" ] || { echo "error: no GoogleTest sources in $gtest_src (Debian package googletest)" >&2; exit 1; }
  configure "$dir" -S "$gtest_src" -Wno-dev -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  cmake --build "$dir" -j "$jobs" >/dev/null
  cmake --install "$dir" >/dev/null
  echo "$prefix/lib/cmake/GTest"
}

# The tests but those of the labels matching EXCLUDED (ctest -LE): the slow
# calendar sweep runs in the native build alone.
core_and_tests() { # build-dir gtest-dir excluded-labels cmake-args...
  local dir="$1" gtest_dir="$2" excluded="$3"
  shift 3
  configure "$dir" -S . -DDATAFALA_BUILD_TESTS=ON -DDATAFALA_WERROR=ON -DDATAFALA_ASSERTIONS=ON -DGTest_DIR="$gtest_dir" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" -LE "$excluded" "${ctest_args[@]}"
}

cmd_arm64() {
  local sysroot=/usr/aarch64-linux-gnu toolchain="$root/cmake/aarch64-linux-gnu.cmake" gtest_dir
  local cross=(--toolchain "$toolchain")
  gtest_dir="$(build_googletest build/arm64/googletest "$root/build/arm64/googletest-install" "${cross[@]}")"
  echo "== C++ tests for aarch64 under qemu-aarch64" >&2
  # The corpus replays once, below, under the sanitizers.
  core_and_tests build/arm64/cpp "$gtest_dir" 'slow|fuzz' "${cross[@]}"
  echo "== fuzz corpus replay for aarch64 under qemu-aarch64" >&2
  # LeakSanitizer cannot stop the threads of a process under qemu-user (it
  # fails at exit); leaks are the native replay's to find.
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" FUZZ_REPLAY_BUILD=build/arm64/fuzz-replay CXX=aarch64-linux-gnu-g++ \
    FUZZ_CMAKE_ARGS="--toolchain $toolchain" FUZZ_EMULATOR="qemu-aarch64 -L $sysroot" \
    tools/fuzz.sh replay
}

cmd_clang() {
  local venv
  venv="$(cd "${1:?usage: tools/toolchains.sh clang VENV_DIR [PYTEST_ARGS...]}" && pwd)"
  shift
  local cxx gtest_dir
  cxx="$(command -v clang++-14)" || { echo "error: clang++-14 not found" >&2; exit 1; }
  local libcxx=(-DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS=-stdlib=libc++)
  gtest_dir="$(build_googletest build/clang/googletest "$root/build/clang/googletest-install" "${libcxx[@]}")"
  echo "== C++ tests built with clang++-14 and libc++" >&2
  core_and_tests build/clang/cpp "$gtest_dir" slow "${libcxx[@]}"

  echo "Building datafala with clang++-14 and libc++ into $venv" >&2
  PATH="$venv/bin:$PATH" CXX="$cxx" "$venv/bin/python" -m pip install -q --no-build-isolation --no-deps \
    --force-reinstall -C cmake.define.DATAFALA_WERROR=ON -C cmake.define.CMAKE_CXX_FLAGS=-stdlib=libc++ \
    -C "build-dir=build/clang-{wheel_tag}" .
  local module
  module="$("$root/tools/check-module-links.sh" "$venv/bin/python" 'libc++' libc++)"
  echo "== pytest against the clang/libc++ module ($module)" >&2
  "$venv/bin/python" -m pytest tests/python "$@"
}

case "${1:-}" in
  arm64) cmd_arm64 ;;
  clang) shift; cmd_clang "$@" ;;
  *)
    echo "usage: $0 arm64 | clang VENV_DIR [PYTEST_ARGS...]" >&2
    exit 2
    ;;
esac
