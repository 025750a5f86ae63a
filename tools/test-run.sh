#!/usr/bin/env bash
# Runs the stages of `make test` side by side and prints, at the end (also
# when a stage failed), the total time and a table of each stage's time.
#
#   tools/test-run.sh JOBS STAGE... [VARIABLE=VALUE...]
#
# Runs `$MAKE -j JOBS --keep-going --output-sync=target STAGE...`: at most
# JOBS targets at a time, every stage that does not depend on a failed one
# still runs, and each target's output comes in one piece when it ends. The
# targets' prerequisites are what keeps shared build trees and venvs apart.
# The times come from tools/stage-shell.sh, the recipes' shell, in
# build/test-run/times.tsv. A stage's time is that of its own recipe, its
# prerequisites (say the venv it needs) being stages of their own; with
# stages side by side on few cores, each runs slower than alone.
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 JOBS STAGE... [VARIABLE=VALUE...]" >&2
  exit 2
fi
jobs="$1"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/test-run"
mkdir -p "$dir"
export DATAFALA_STAGE_TIMES="$dir/times.tsv"
: >"$DATAFALA_STAGE_TIMES"

started="$(date +%s.%N)"
rc=0
"${MAKE:-make}" -C "$root" --no-print-directory -j "$jobs" --keep-going --output-sync=target "$@" || rc=$?
ended="$(date +%s.%N)"

# The table: each target that ran a recipe, in the order it started, with
# when it started (from the run's start), how long its recipe ran, and its
# result; after a failure also the stages asked for that never ran.
summary="$(awk -F '\t' -v jobs="$jobs" -v t0="$started" -v t1="$ended" -v rc="$rc" -v asked="${*//*=*/}" '
  function clock(s) { s = int(s + 0.5); return sprintf("%d:%02d", int(s / 60), s % 60) }
  {
    if (!($1 in first)) { first[$1] = $2; order[++n] = $1 }
    busy[$1] += $3 - $2
    if ($3 > last[$1]) last[$1] = $3
    if ($4 != 0) failed[$1] = $4
  }
  END {
    printf "\n== make test: stage times (%s stages at a time, each with JOBS=%s)\n", jobs, ENVIRON["CMAKE_BUILD_PARALLEL_LEVEL"]
    printf "%-26s %8s %8s %8s  %s\n", "stage", "start", "end", "time", "result"
    # order[] is in the order the first lines ended; sort it by start.
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && first[order[j]] < first[order[j - 1]]; j--) {
        s = order[j]; order[j] = order[j - 1]; order[j - 1] = s
      }
    for (i = 1; i <= n; i++) {
      s = order[i]
      printf "%-26s %8s %8s %8s  %s\n", s, clock(first[s] - t0), clock(last[s] - t0), clock(busy[s]),
        (s in failed) ? "FAILED (exit " failed[s] ")" : "ok"
    }
    # After a failure, what did not run because a prerequisite failed.
    k = split(asked, stages, " ")
    for (i = 1; i <= k && rc != 0; i++)
      if (!(stages[i] in first)) printf "%-26s %8s %8s %8s  %s\n", stages[i], "-", "-", "-", "not run"
    printf "total %s, %s\n", clock(t1 - t0), rc == 0 ? "passed" : "FAILED"
  }' "$DATAFALA_STAGE_TIMES")"
echo "$summary" | tee "$dir/summary.txt"
exit "$rc"
