#!/usr/bin/env bash
# Set-up, build and start of the workstation on the project's sample installation.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh build
if [ -x build/Bin/VESKSys ]; then
  exec build/Bin/VESKSys "$@"
fi
echo "Built the libraries and tests; the workstation program itself is not built yet."
