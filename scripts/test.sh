#!/usr/bin/env bash
# Set-up, build and the whole test suite; arguments are extra CMake options of the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh build "$@"
ctest --test-dir build --output-on-failure -j"$(nproc)" -LE bench
# Every benchmark once, briefly, one after the other; the log shows each one's results.
ctest --test-dir build --output-on-failure -L bench -V
