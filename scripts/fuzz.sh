#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 30).
# Seeds come from the CLI: a new project of each model, plus anything under fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for fuzzer in build-fuzz/bin/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ "$name" = project_file_fuzz ] && ./build-fuzz/bin/tk880-cli --help 2>/dev/null | grep -q '^  new '; then
    for m in KV-610QT KVS-600EN KVS-600QT; do
      ./build-fuzz/bin/tk880-cli new --model "$m" -o "$corpus/$m.chg"
    done
  fi
  if [ -d "fuzz/corpus/${name%_fuzz}" ]; then
    cp -r "fuzz/corpus/${name%_fuzz}/." "$corpus/"
  fi
  echo "== $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$corpus" 2>&1 | tail -n 12
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >/dev/null 2>&1; then
    echo "$name found a failing input:" >&2
    ls "$work" >&2
    exit 1
  fi
done
