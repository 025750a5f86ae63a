#!/usr/bin/env bash
# Builds and runs the fuzz targets of fuzz/.
#
#   tools/fuzz.sh build                    libFuzzer targets in build/fuzz/libfuzzer (clang, ASan + UBSan)
#   tools/fuzz.sh run SECONDS [TARGET...]  run each target (all by default) for SECONDS, one at a time
#   tools/fuzz.sh merge [TARGET...]        add to fuzz/corpus/<target> the inputs of the working
#                                          corpus that add coverage to it (-merge=1), after a campaign
#   tools/fuzz.sh replay                   build the replay executables with the default compiler
#                                          (ASan + UBSan) in build/fuzz/replay and run them over
#                                          fuzz/corpus/<target> and fuzz/regressions/<target>
#
# `run` keeps a working corpus per target in build/fuzz/corpus/<target>
# (seeded from fuzz/corpus/<target>, which it never writes to), saves crash
# inputs under build/fuzz/artifacts/<target>/, and writes one summary line
# per target (executions, corpus size, findings) to build/fuzz/summary.txt.
# Each target runs in one process (no -jobs/-workers: the machine is
# shared). It exits 1 when any target found something. Extra libFuzzer flags come from
# FUZZ_ARGS (space-separated, e.g. FUZZ_ARGS='-max_len=1024', or '-runs=50000000' to stop
# a target at that many executions if SECONDS have not passed); the compiler
# from FUZZ_CXX (default clang++-14). cmake and ninja are looked up on PATH.
# With FUZZ_CROSS_FEED=1 each target also reads every other target's seeds and
# working corpus, as a campaign's later targets start from the earlier ones'
# findings; it still writes only to its own working corpus.
#
# `replay` can build for another machine and run there through an emulator:
# FUZZ_REPLAY_BUILD names its build directory (default build/fuzz/replay),
# FUZZ_CMAKE_ARGS adds CMake arguments (space-separated, e.g. a toolchain
# file) and FUZZ_EMULATOR is the command each replay runs under (e.g.
# 'qemu-aarch64 -L /usr/aarch64-linux-gnu').
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# The targets, as fuzz/CMakeLists.txt lists them (its one list).
mapfile -t targets_all < <(sed -n '/^set(DATAFALA_FUZZ_TARGETS/,/^)/{/^  [a-z_]*$/s/^  //p}' fuzz/CMakeLists.txt)
[ "${#targets_all[@]}" -gt 0 ] || { echo "error: no fuzz targets found in fuzz/CMakeLists.txt" >&2; exit 1; }
# The two CMake trees, and beside them what the runs keep (corpus/,
# artifacts/, logs/, summary.txt), which a fresh configuration leaves alone.
fuzz_dir=build/fuzz
fuzz_build=$fuzz_dir/libfuzzer
replay_build=${FUZZ_REPLAY_BUILD:-$fuzz_dir/replay}
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
cxx="${FUZZ_CXX:-clang++-14}"

# A build directory configured with another generator or compiler cannot be
# reused by cmake; start it afresh.
fresh_build_dir() { # dir compiler-path
  local cache="$1/CMakeCache.txt"
  if [ -f "$cache" ] && { ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache" ||
    [ "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")" != "$2" ]; }; then
    echo "$1 was configured differently; starting it afresh" >&2
    rm -rf "$1"
  fi
}

# The settings of both trees are those of a preset of CMakePresets.json
# ("fuzz": libFuzzer, "fuzz-replay": the replay main), in a tree of our own
# and with our compiler.
configure_and_build() { # dir compiler preset
  local dir="$1" compiler
  compiler="$(command -v "$2")" || { echo "error: $2 not found" >&2; exit 1; }
  fresh_build_dir "$dir" "$compiler"
  # shellcheck disable=SC2206  # FUZZ_CMAKE_ARGS is split on spaces on purpose
  local extra=(${FUZZ_CMAKE_ARGS:-})
  cmake --preset "$3" -B "$dir" -DCMAKE_MAKE_PROGRAM="$(command -v ninja)" \
    -DCMAKE_CXX_COMPILER="$compiler" "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

sanitizer_environment() {
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}"
  local symbolizer
  for symbolizer in llvm-symbolizer-14 llvm-symbolizer; do
    if command -v "$symbolizer" >/dev/null 2>&1; then
      export ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
      break
    fi
  done
}

cmd_build() {
  configure_and_build "$fuzz_build" "$cxx" fuzz
}

cmd_replay() {
  configure_and_build "$replay_build" "${CXX:-c++}" fuzz-replay
  sanitizer_environment
  # shellcheck disable=SC2206  # FUZZ_EMULATOR is split on spaces on purpose
  local emulator=(${FUZZ_EMULATOR:-})
  local target dirs d
  for target in "${targets_all[@]}"; do
    dirs=()
    for d in fuzz/corpus/"$target" fuzz/regressions/"$target"; do
      [ -d "$d" ] && dirs+=("$d")
    done
    [ "${#dirs[@]}" -eq 0 ] && continue
    "${emulator[@]}" "$replay_build/fuzz/$target" "${dirs[@]}"
  done
}

cmd_run() {
  local seconds="${1:?usage: tools/fuzz.sh run SECONDS [TARGET...]}"
  shift
  local targets=("$@")
  [ "${#targets[@]}" -eq 0 ] && targets=("${targets_all[@]}")
  sanitizer_environment
  local summary="$fuzz_dir/summary.txt" failed=() target log corpus artifacts rc execs inputs seeds other d
  mkdir -p "$fuzz_dir"
  : >"$summary"
  # shellcheck disable=SC2206  # FUZZ_ARGS is split on spaces on purpose
  local extra=(${FUZZ_ARGS:-})
  for target in "${targets[@]}"; do
    [ -x "$fuzz_build/fuzz/$target" ] || { echo "error: no fuzz target $target; run tools/fuzz.sh build" >&2; exit 1; }
    corpus="$fuzz_dir/corpus/$target"
    artifacts="$fuzz_dir/artifacts/$target"
    log="$fuzz_dir/logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    seeds=("fuzz/corpus/$target")
    if [ -n "${FUZZ_CROSS_FEED:-}" ]; then
      for other in "${targets_all[@]}"; do
        [ "$other" = "$target" ] && continue
        for d in "fuzz/corpus/$other" "$fuzz_dir/corpus/$other"; do
          [ -d "$d" ] && seeds+=("$d")
        done
      done
    fi
    echo "== fuzzing $target for ${seconds}s (log: $log)"
    rc=0
    "$fuzz_build/fuzz/$target" "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -dict=fuzz/pt_br.dict -print_final_stats=1 \
      -artifact_prefix="$artifacts/" "${extra[@]}" >"$log" 2>&1 || rc=$?
    execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    inputs="$(find "$corpus" -type f | wc -l)"
    if [ "$rc" -ne 0 ]; then
      failed+=("$target")
      echo "$target: FOUND A PROBLEM (exit $rc); last lines of $log:"
      tail -n 40 "$log"
      echo "$target: executions ${execs:-?}, corpus $inputs inputs, FINDING in $artifacts/" | tee -a "$summary"
    else
      echo "$target: executions ${execs:-?}, corpus $inputs inputs, no finding" | tee -a "$summary"
    fi
  done
  if [ "${#failed[@]}" -ne 0 ]; then
    echo "fuzzing found problems in: ${failed[*]}; inputs saved under $fuzz_dir/artifacts/" >&2
    exit 1
  fi
}

cmd_merge() {
  local targets=("$@") target before
  [ "${#targets[@]}" -eq 0 ] && targets=("${targets_all[@]}")
  sanitizer_environment
  for target in "${targets[@]}"; do
    [ -x "$fuzz_build/fuzz/$target" ] || { echo "error: no fuzz target $target; run tools/fuzz.sh build" >&2; exit 1; }
    [ -d "$fuzz_dir/corpus/$target" ] || continue
    mkdir -p "fuzz/corpus/$target" "$fuzz_dir/logs"
    before="$(find "fuzz/corpus/$target" -type f | wc -l)"
    "$fuzz_build/fuzz/$target" -merge=1 -max_len=4096 "fuzz/corpus/$target" "$fuzz_dir/corpus/$target" \
      >"$fuzz_dir/logs/$target.merge.log" 2>&1
    echo "$target: seeds $before -> $(find "fuzz/corpus/$target" -type f | wc -l)"
  done
}

case "${1:-}" in
  build) cmd_build ;;
  replay) cmd_replay ;;
  run) shift; cmd_run "$@" ;;
  merge) shift; cmd_merge "$@" ;;
  *)
    echo "usage: $0 build | run SECONDS [TARGET...] | merge [TARGET...] | replay" >&2
    exit 2
    ;;
esac
