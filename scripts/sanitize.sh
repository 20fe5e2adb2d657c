#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ (or
# the folder in BUILD_DIR) and runs all of it there. Any sanitizer report (memory error,
# leak, undefined behaviour) ends the test that made it with a failure, and so this script.
# Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build-asan}
suppressions="$PWD/tests/robustness/lsan.supp"

# Only what the suite runs is built (the window too: install_test runs it): no benchmarks, asset
# generators, screenshot or fixture writers. clang at -O0 with line tables only (-g1) compiles the
# suite in about half the time gcc takes at -O1 (two and a half times faster than -O2 -g), and
# every report still shows its stack with files and lines; the engine keeps its own loop flags
# (-O3).
started=$(date +%s)
# CMake drops every option of a tree whose compiler changes, so a tree made by another compiler
# (gcc, before) is configured afresh; the check after it makes sure the sanitizers are on.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*=.*clang++$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
    -DCLUSTROVA_SANITIZE=ON -DCLUSTROVA_BENCH=OFF -DCLUSTROVA_FUZZ=OFF -DCLUSTROVA_EXTRAS=OFF \
    "$@" >/dev/null
grep -q '^CLUSTROVA_SANITIZE:BOOL=ON$' "$dir/CMakeCache.txt" ||
    { echo "error: $dir is not configured with the sanitizers" >&2; exit 1; }
built=$(date +%s)

# halt_on_error: the first report ends the process; the exit codes make sure a report is never
# mistaken for a pass by a test that expects its child to fail in an ordinary way.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:print_summary=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Test discovery runs the test programs at build time, so the options apply to the build too.
cmake --build "$dir" --parallel "$(nproc)"
compiled=$(date +%s)
echo "sanitizer build: configure $((built - started)) s, build $((compiled - built)) s"
# Sanitized programs run two to five times slower; the timeout leaves room for that. The test
# runner's summary is the last thing printed.
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 1500
