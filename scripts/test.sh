#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, the Debian package checked by
# lintian, a short seeded fuzzing run of each fuzz target, and the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)" \
    --timeout 600
bash scripts/package.sh
bash scripts/fuzz.sh
bash scripts/sanitize.sh
