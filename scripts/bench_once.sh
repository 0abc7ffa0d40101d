#!/usr/bin/env bash
# Runs one benchmark executable once, briefly (the shortest time per benchmark), and fails when it
# exits non-zero, reports no result (or a benchmark's error), or leaves files in its temporary
# folder (TMPDIR, a fresh folder of its own for the run).
# Usage: bench_once.sh EXECUTABLE [extra benchmark options]
set -uo pipefail
exe="$1"
shift
name="$(basename "$exe")"
work="$(mktemp -d "${TMPDIR:-/tmp}/vesk_bench_once.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
mkdir -m 700 "$work/runtime"  # Qt's runtime folder, which it would otherwise make in TMPDIR
json="$work/result.json"

TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" "$exe" --benchmark_min_time=0.01 --benchmark_out="$json" --benchmark_out_format=json "$@"
rc=$?
failed=0
if [ "$rc" -ne 0 ]; then
  echo "$name: exited with status $rc" >&2
  failed=1
fi
if ! python3 - "$json" "$name" <<'EOF'
import json, sys
path, name = sys.argv[1], sys.argv[2]
try:
    with open(path, encoding="utf-8") as f:
        runs = json.load(f).get("benchmarks", [])
except (OSError, ValueError) as e:
    print(f"{name}: no result ({e})", file=sys.stderr)
    sys.exit(1)
errors = [r for r in runs if r.get("error_occurred")]
for r in errors:
    print(f"{name}: {r.get('name')}: {r.get('error_message', 'error')}", file=sys.stderr)
if not runs:
    print(f"{name}: no benchmark reported a result", file=sys.stderr)
print(f"{name}: {len(runs) - len(errors)} of {len(runs)} benchmarks ran")
sys.exit(1 if errors or not runs else 0)
EOF
then
  failed=1
fi
left="$(cd "$work/tmp" && find . -mindepth 1 -maxdepth 2 | head -20)"
if [ -n "$left" ]; then
  echo "$name: left files behind in its temporary folder:" >&2
  echo "$left" >&2
  failed=1
fi
exit "$failed"
