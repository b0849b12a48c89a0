#!/usr/bin/env bash
# The format check. With no argument: the lines changed since the branch left main (committed or
# not) are checked against .clang-format, and the script fails listing what differs.
#   --fix          reformat those changed lines in place
#   --tree         check every C++ file of the tree (src tests bench fuzz sim)
#   --tree --fix   reformat every C++ file of the tree
set -euo pipefail
cd "$(dirname "$0")/.."
tree=0 fix=0
for a in "$@"; do
  case $a in
    --tree) tree=1 ;;
    --fix) fix=1 ;;
    *) echo "usage: $0 [--tree] [--fix]" >&2; exit 2 ;;
  esac
done
if [ $tree -eq 1 ]; then
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
    'fuzz/*.cpp' 'sim/*.cpp' 'sim/*.h')
  if [ $fix -eq 1 ]; then
    clang-format -i "${files[@]}"
  else
    clang-format --dry-run --Werror "${files[@]}"
  fi
  exit 0
fi
base=$(git merge-base HEAD "${TK880_FORMAT_BASE:-main}")
if [ $fix -eq 1 ]; then
  git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | clang-format-diff -p1 -i
else
  out=$(git diff -U0 --no-color "$base" -- '*.cpp' '*.h' | clang-format-diff -p1)
  if [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "format check: the changed lines above differ from .clang-format (scripts/format.sh --fix)" >&2
    exit 1
  fi
fi
