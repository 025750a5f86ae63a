#!/usr/bin/env bash
# The shell of the Makefile's recipes: runs each recipe line with bash and,
# when DATAFALA_STAGE_TIMES names a file, appends to it one line per recipe
# line: target, start and end (seconds since the epoch) and exit status.
# tools/test-run.sh sums these into the table `make test` prints at the end.
#
#   tools/stage-shell.sh --stage=TARGET BASH-ARGS...
#
# Make passes the target as --stage=$@ (empty for $(shell ...) calls, which
# are not timed).
stage="${1#--stage=}"
[ "$stage" != "${1:-}" ] && shift
if [ -z "$stage" ] || [ -z "${DATAFALA_STAGE_TIMES:-}" ]; then
  exec bash "$@"
fi
start="$(date +%s.%N)"
rc=0
bash "$@" || rc=$?
# One short line in one write: lines of parallel recipes do not interleave.
printf '%s\t%s\t%s\t%s\n' "$stage" "$start" "$(date +%s.%N)" "$rc" >>"$DATAFALA_STAGE_TIMES"
exit "$rc"
