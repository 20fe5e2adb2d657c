#!/usr/bin/env bash
# Installs what is missing, builds, and opens the window on the built-in picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec build/app/clustrova "$@"
