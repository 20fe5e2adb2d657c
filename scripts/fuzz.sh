#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ (or the folder in BUILD_DIR) and runs
# each for a few seconds with a fixed seed, on a copy of its seed corpus in tests/fuzz/corpus/,
# as many side by side as there are cores (FUZZ_JOBS).
# Exits non-zero when any target crashes, leaks, hangs, runs out of memory or fails a check.
#
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh              # every target, ten minutes each
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh fuzz_segment  # one target, an hour
#
# New inputs that a run finds stay in build-fuzz/corpus/<target>/; a crashing input is written
# to build-fuzz/crashes/<target>/ and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-5}
seed=${FUZZ_SEED:-1}
all_targets=(fuzz_load_bmp fuzz_load_gif fuzz_load_jpeg fuzz_load_png fuzz_load_tiff
    fuzz_load_webp fuzz_sample_set fuzz_segment fuzz_parameter_text)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# Largest input per target: pictures of a few kilobytes; sample sets big enough to pass 2048
# colours, where the colour index grows.
max_len() {
    case $1 in
    fuzz_sample_set) echo 16384 ;;
    fuzz_segment) echo 2048 ;;
    fuzz_parameter_text) echo 256 ;;
    *) echo 8192 ;;
    esac
}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCLUSTROVA_FUZZ=ON -DCLUSTROVA_SANITIZE=OFF -DCLUSTROVA_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# One run per target, as many at a time as there are cores: each run is single-threaded and
# has its own corpus, so running them side by side changes neither their seconds nor their inputs.
fuzz_one() {
    local target=$1
    local corpus="$dir/corpus/$target" crashes="$dir/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
    local status=0
    "$dir/tests/fuzz/$target" -seed="$seed" -max_total_time="$seconds" \
        -max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" 2>"$dir/$target.log" ||
        status=$?
    echo "$status" >"$dir/$target.status"
}
jobs=${FUZZ_JOBS:-$(nproc)}
running=0
for target in "${targets[@]}"; do
    rm -f "$dir/$target.status"
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$target" &
    running=$((running + 1))
done
wait

failed=()
for target in "${targets[@]}"; do
    echo "== $target: $seconds s, seed $seed"
    if [ "$(cat "$dir/$target.status" 2>/dev/null)" != 0 ]; then
        tail -n 60 "$dir/$target.log"
        failed+=("$target")
    else
        grep -E '^(stat::number_of_executed_units|Done)' "$dir/$target.log" || true
    fi
done
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzzing failed: ${failed[*]} (inputs in $dir/crashes/)" >&2
    exit 1
fi
