#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as the first argument, with extra CMake options
# after it).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -G "Unix Makefiles" "$@"
cmake --build "$dir" -j"$(nproc)"
