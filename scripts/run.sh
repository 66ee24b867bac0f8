#!/usr/bin/env bash
# Installs what is missing, builds Tessaroy and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tessaroy
exec build/dev/shell/tessaroy "$@"
