#!/usr/bin/env bash
# Set-up, build and start of the workstation on the project's sample installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh build
exec build/Bin/VESKSys "$@"
