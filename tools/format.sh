#!/usr/bin/env bash
# Formats the C++ sources with clang-format and the style of .clang-format.
#
#   tools/format.sh           rewrite every file that is not formatted
#   tools/format.sh --check   print what formatting would change, and exit 1
#                             when it would change anything
#
# The sources are the *.cc and *.h files git tracks; the generated tables
# (*.inc, written by tools/gen_word_characters.py, which checks them
# byte for byte) are left as generated. The formatter is CLANG_FORMAT
# (default clang-format-14, Debian's package of that name): another version
# formats some lines differently.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
clang_format="${CLANG_FORMAT:-clang-format-14}"
command -v "$clang_format" >/dev/null || { echo "error: $clang_format not found (make format installs it)" >&2; exit 1; }

mapfile -t files < <(git ls-files -- '*.cc' '*.h')
[ "${#files[@]}" -gt 0 ] || { echo "error: git lists no C++ sources here" >&2; exit 1; }

if [ "$check" -eq 0 ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi
differ=0
lines=0
for f in "${files[@]}"; do
  if ! out="$(diff -u --label "$f" --label "$f (formatted)" "$f" <("$clang_format" --style=file "$f"))"; then
    echo "$out"
    differ=$((differ + 1))
    # The lines of the file that would change: the diff's '-' lines, less its header.
    lines=$((lines + $(grep -c '^-' <<<"$out") - 1))
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "format-check: $differ of ${#files[@]} files are not formatted ($lines lines would change); tools/format.sh fixes them" >&2
  exit 1
fi
echo "format-check: ${#files[@]} files formatted"
