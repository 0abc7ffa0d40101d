#!/usr/bin/env bash
# Set-up, build and start of the workstation on the project's sample installation. Builds only the
# program and what it needs (the libraries, the sample's tools and files); the tests and benchmarks
# are built by scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
cmake -S . -B build -G "Unix Makefiles"
cmake --build build --target VESKSys -j"$(nproc)"
exec build/Bin/VESKSys "$@"
