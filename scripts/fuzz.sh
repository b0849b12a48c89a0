#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (seconds, default 30),
# starting from a copy of its committed seeds in fuzz/corpus/<target>/. Further arguments go to
# the configure step. A failing input is left in build-fuzz/artifacts/; copy it into the target's
# corpus folder and it replays as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/setup.sh
cmake --preset fuzz "${@:2}"
cmake --build --preset fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
for fuzzer in build-fuzz/bin/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/${name%_fuzz}" ]; then
    cp -r "fuzz/corpus/${name%_fuzz}/." "$corpus/"
  fi
  echo "== $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$name-" "$corpus" > "$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    echo "$name found a failing input:" >&2
    ls "$artifacts" >&2
    exit 1
  fi
  grep -E 'stat::(number_of_executed_units|average_exec_per_sec)' "$work/$name.log" || true
done
