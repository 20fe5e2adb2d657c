#!/usr/bin/env bash
# Throughput of a batch: 64 copies of the 1 MP photograph (photo-1mp.bmp, written by
# make_pictures.sh) segmented by one `clustrova-cli FOLDER --output-dir OUT --seed 1` with
# --jobs 1 and with --jobs 2 (the window's defaults otherwise: fcm, 2 clusters, PNG results).
# The two are run in turn, RUNS times each, the order swapped every round so that a shared
# machine's load falls on both alike; prints every run's wall, user and system time, the
# medians and the ratio of the median wall times (--jobs 2 ÷ --jobs 1), and checks that both
# wrote identical files.
# Usage: bench/batch_throughput.sh PICTURES_DIR [RUNS]   (CLI=path picks the tool; default: the
# newest build*/cli/clustrova-cli)
# On a machine shared with other sessions the scheduler gives each session (autogroup) an equal
# share of the cores, however many threads it runs, so both runs get the same share and the
# ratio shows that share, not the tool. AUTOGROUP_NICE=-15 (as root) runs the benchmark in a
# session of its own with that weight, so that it gets the cores as on an idle machine.
set -euo pipefail
if [ -n "${AUTOGROUP_NICE:-}" ] && [ -z "${BATCH_THROUGHPUT_GROUPED:-}" ]; then
    export BATCH_THROUGHPUT_GROUPED=1
    exec setsid -w bash -c 'echo "$AUTOGROUP_NICE" >/proc/self/autogroup && exec bash "$0" "$@"' \
        "$0" "$@"
fi
[ $# -ge 1 ] || { echo "usage: $0 PICTURES_DIR [RUNS]" >&2; exit 2; }
pictures=$(cd "$1" && pwd)
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
photo="$pictures/photo-1mp.bmp"
[ -s "$photo" ] || { echo "no $photo: run bench/make_pictures.sh $1 first" >&2; exit 1; }
cli=${CLI:-$(ls -t "$here"/../build*/cli/clustrova-cli 2>/dev/null | head -n 1)}
[ -x "$cli" ] || { echo "no clustrova-cli built (set CLI=path)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out1" "$work/out2"
for i in $(seq -w 1 64); do
    cp "$photo" "$work/in/photo-$i.bmp"
done

measure() { # jobs -> "wall user system" in seconds
    local jobs=$1
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
        "$cli" "$work/in" --output-dir "$work/out$jobs" --seed 1 --jobs "$jobs" >/dev/null
    cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "clustrova-cli: $cli"
echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "session: $(cat /proc/self/autogroup 2>/dev/null || echo "no autogroup")"
: >"$work/j1"
: >"$work/j2"
for round in $(seq 1 "$runs"); do
    order="1 2"
    [ $((round % 2)) -eq 0 ] && order="2 1"
    for jobs in $order; do
        result=$(measure "$jobs")
        echo "$result" >>"$work/j$jobs"
        echo "round $round, --jobs $jobs: wall user system = $result"
    done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
if ! diff -r "$work/out1" "$work/out2" >/dev/null; then
    echo "the two wrote different files" >&2
    exit 1
fi
w1=$(cut -d' ' -f1 "$work/j1" | median)
w2=$(cut -d' ' -f1 "$work/j2" | median)
c1=$(awk '{ print $2 + $3 }' "$work/j1" | median)
c2=$(awk '{ print $2 + $3 }' "$work/j2" | median)
echo "median wall: --jobs 1 $w1 s, --jobs 2 $w2 s; median CPU (user + system): $c1 s, $c2 s"
awk -v a="$w2" -v b="$w1" 'BEGIN { printf "ratio --jobs 2 / --jobs 1: %.2f\n", a / b }'
echo "64 results each, identical"
