#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a scratch corpus (seeded when seeds exist).
set -euo pipefail
binary="$1" seconds="$2" seeds="${3:-}"
if [ ! -x "$binary" ]; then
  echo "fuzz target $binary was not built (the clang build of ./run test makes it)" >&2
  exit 1
fi
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
args=("$corpus")
[ -n "$seeds" ] && [ -d "$seeds" ] && args+=("$seeds")
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${args[@]}" 2>&1 | tail -n 20
exit "${PIPESTATUS[0]}"
