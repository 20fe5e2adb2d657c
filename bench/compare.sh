#!/usr/bin/env bash
# Times clustrova-cli against the peer libraries (R e1071, scikit-fuzzy, OpenCV, scikit-learn) on
# the same pictures with the same work, interleaved, and prints the table of times and ratios
# (also written to OUT_DIR/results.md, raw runs to OUT_DIR/results.jsonl).
#
# Usage: bench/compare.sh [OUT_DIR] [options passed to compare.py]
#   OUT_DIR            scratch folder (default /tmp/clustrova-bench); pictures go to OUT_DIR/pictures
#   --runs N           runs per cell, median reported (default 3)
#   --slow-runs N      runs of the e1071 cells on multi-megapixel pictures (default 1; ~1 min each)
#   --only a,b         only these case ids (fcm-m2 fcm-m4 fcm-alldistinct hcm hcm-alldistinct
#                      fcm-colours fcm-c4-2 fcm-c32 fcm-c32-2 mem-12mp)
#   --sizes            also every photograph size, cheap peers only
#   --no-peers         our CLI only
#   --table            the performance table instead: FCM c=4 m=2 on the 4 MP photo against
#                      scikit-fuzzy, e1071's C routine, e1071 on the distinct colours and OpenCV;
#                      FCM c=4 on the 12 MP photo and HCM c=8 on the 4 MP photo against OpenCV
#                      (ours the whole process, a peer its clustering call); peak memory per
#                      pixel at 12 MP. Case ids: t-fcm-4mp t-fcm-12mp t-hcm-4mp t-mem-fcm4
#                      t-mem-fcm16 t-mem-hcm4 t-mem-hcm16 t-mem-fcm16-out
#   --readme FILE      with --table, also write the table into FILE between its
#                      "<!-- compare-table -->" and "<!-- /compare-table -->" lines
# Environment: AUTOGROUP_NICE (as root: run in a session of its own with this weight, -15 say;
# on a machine shared with other sessions the scheduler gives each session an equal share of
# the cores however many threads it runs, which takes a multi-threaded run's second core away
# and not a single-threaded peer's one; weighted, every run of the comparison, ours and the
# peers', gets the cores as on an idle machine), CLI (default: the newest
# build*/cli/clustrova-cli), PEERS (default
# ../shared/bench-peers beside the repository), SKFUZZY_PATH (scikit-fuzzy's source; default
# PEERS/scikit-fuzzy).
# The peers install with their own setup.sh (Debian packages; scikit-fuzzy's runner also needs
# python3-packaging); a full run takes about 20 minutes, --table about 10.
set -euo pipefail
if [ -n "${AUTOGROUP_NICE:-}" ] && [ -z "${COMPARE_GROUPED:-}" ]; then
    export COMPARE_GROUPED=1
    exec setsid -w bash -c 'echo "$AUTOGROUP_NICE" >/proc/self/autogroup && exec bash "$0" "$@"' \
        "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
out=/tmp/clustrova-bench
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
    out=$1
    shift
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)

cli=${CLI:-}
if [ -z "$cli" ]; then
    cli=$(ls -t "$repo"/build*/cli/clustrova-cli 2>/dev/null | head -1 || true)
fi
[ -x "$cli" ] || { echo "error: no clustrova-cli (build it, or set CLI=path)" >&2; exit 1; }
cli=$(readlink -f "$cli")
peers=${PEERS:-$repo/../shared/bench-peers}
[ -f "$peers/e1071_fcm.R" ] || { echo "error: peer runners not found in $peers (set PEERS=folder)" >&2; exit 1; }
peers=$(cd "$peers" && pwd)
for tool in Rscript /usr/bin/python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "error: $tool missing: run the peers' setup.sh" >&2; exit 1; }
done

bash "$here/make_pictures.sh" "$out/pictures"
echo "clustrova-cli: $cli" >&2
exec /usr/bin/python3 "$here/compare.py" --cli "$cli" --pictures "$out/pictures" --peers "$peers" \
    --out "$out" "$@"
