#!/usr/bin/env bash
# Membership maps, the indices and sweeps of the cluster count, measured on the benchmark
# photographs (bench/make_pictures.sh writes them):
#   1. time: FCM c=4 on photo-4mp.bmp with --seed 1, the tool without maps and indices (BASE_CLI,
#      a build from before them; without BASE_CLI this tool without --memberships) against this
#      tool with --memberships; RUNS rounds, the two in turn, order swapped each round; median
#      wall time and user + system CPU time;
#   2. memory: peak resident size of FCM c=16 on photo-12mp.bmp with and without --memberships;
#   3. a sweep --clusters 2-8 on photo-4mp.bmp against the seven counts run one by one, RUNS
#      rounds interleaved; checks that every count's centres, passes, validity and indices agree.
# Maps go to a scratch folder under ${TMPDIR:-/tmp}, removed at the end.
# Usage: [CLI=build/cli/clustrova-cli] [BASE_CLI=old/clustrova-cli] bench/fuzzy_outputs.sh PICTURES_DIR [RUNS]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PICTURES_DIR [RUNS]" >&2; exit 2; }
pictures=$1
runs=${2:-7}
cli=${CLI:-build/cli/clustrova-cli}
base=${BASE_CLI:-}
photo4=$pictures/photo-4mp.bmp
photo12=$pictures/photo-12mp.bmp
for f in "$photo4" "$photo12" "$cli"; do [ -e "$f" ] || { echo "missing $f" >&2; exit 1; }; done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/maps"

# Runs a command, appends "wall cpu peak_kb" to the file named first.
measure() {
    local into=$1
    shift
    /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$@" >"$scratch/out" 2>/dev/null
    awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' "$scratch/time" >>"$into"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }

# Section 1 for one set of extra arguments: "$@" is added to both commands.
compare_maps() {
    local plain=("$cli")
    [ -n "$base" ] && plain=("$base")
    : >"$scratch/plain"
    : >"$scratch/maps.t"
    for ((i = 0; i < runs; ++i)); do
        if ((i % 2 == 0)); then
            measure "$scratch/plain" "${plain[@]}" "$photo4" --clusters 4 --seed 1 "$@"
            measure "$scratch/maps.t" "$cli" "$photo4" --clusters 4 --seed 1 "$@" \
                --memberships "$scratch/maps"
        else
            measure "$scratch/maps.t" "$cli" "$photo4" --clusters 4 --seed 1 "$@" \
                --memberships "$scratch/maps"
            measure "$scratch/plain" "${plain[@]}" "$photo4" --clusters 4 --seed 1 "$@"
        fi
    done
    local pw pc mw mc
    pw=$(column_median "$scratch/plain" 1)
    pc=$(column_median "$scratch/plain" 2)
    mw=$(column_median "$scratch/maps.t" 1)
    mc=$(column_median "$scratch/maps.t" 2)
    echo "without maps and indices ($([ -n "$base" ] && echo "BASE_CLI" || echo "no --memberships")): wall $pw s, cpu $pc s"
    echo "with --memberships (maps and indices): wall $mw s, cpu $mc s"
    awk -v a="$pw" -v b="$mw" -v c="$pc" -v d="$mc" \
        'BEGIN { printf "added: wall %+.1f %%, cpu %+.1f %%\n", (b / a - 1) * 100, (d / c - 1) * 100 }'
    rm -f "$scratch"/maps/* "$scratch"/result.png
}
echo "== 1a. FCM c=4, photo-4mp.bmp, $runs rounds, nothing else written"
compare_maps
echo "== 1b. the same, the result written with --output result.png"
compare_maps --output "$scratch/result.png"

echo "== 2. peak memory, FCM c=16, photo-12mp.bmp"
: >"$scratch/mem.plain"
: >"$scratch/mem.maps"
measure "$scratch/mem.plain" "$cli" "$photo12" --clusters 16 --seed 1
measure "$scratch/mem.maps" "$cli" "$photo12" --clusters 16 --seed 1 --memberships "$scratch/maps"
mp=$(awk '{ print $3 }' "$scratch/mem.plain")
mm=$(awk '{ print $3 }' "$scratch/mem.maps")
echo "peak without: $((mp / 1024)) MiB, with --memberships: $((mm / 1024)) MiB"
awk -v a="$mp" -v b="$mm" 'BEGIN { printf "added: %+.1f %%\n", (b / a - 1) * 100 }'
rm -f "$scratch"/maps/*

echo "== 3. sweep 2-8, photo-4mp.bmp, $runs rounds"
: >"$scratch/sweep"
: >"$scratch/single"
one_by_one() {
    for c in 2 3 4 5 6 7 8; do
        "$cli" "$photo4" --clusters "$c" --seed 1 --json >"$scratch/single-$c.json"
    done
}
for ((i = 0; i < runs; ++i)); do
    if ((i % 2 == 0)); then
        measure "$scratch/sweep" "$cli" "$photo4" --clusters 2-8 --seed 1 --json
        cp "$scratch/out" "$scratch/sweep.json"
        measure "$scratch/single" bash -c "$(declare -f one_by_one); cli='$cli' photo4='$photo4' scratch='$scratch' one_by_one"
    else
        measure "$scratch/single" bash -c "$(declare -f one_by_one); cli='$cli' photo4='$photo4' scratch='$scratch' one_by_one"
        measure "$scratch/sweep" "$cli" "$photo4" --clusters 2-8 --seed 1 --json
        cp "$scratch/out" "$scratch/sweep.json"
    fi
done
sw=$(column_median "$scratch/sweep" 1)
sc=$(column_median "$scratch/sweep" 2)
ow=$(column_median "$scratch/single" 1)
oc=$(column_median "$scratch/single" 2)
echo "sweep --clusters 2-8: wall $sw s, cpu $sc s"
echo "seven runs one by one: wall $ow s, cpu $oc s"
awk -v a="$ow" -v b="$sw" 'BEGIN { printf "sweep / one by one: %.2f\n", b / a }'
python3 - "$scratch" <<'PY'
import json, sys
scratch = sys.argv[1]
sweep = json.load(open(f"{scratch}/sweep.json"))
same = True
for run in sweep["sweep"]:
    c = run["clusters"]
    alone = json.load(open(f"{scratch}/single-{c}.json"))
    for key in ("centres", "passes", "validity", "indices", "samples"):
        same &= run[key] == alone[key]
    i = run["indices"]
    print(f"  c={c}: passes {run['passes']}, validity {run['validity']:.6g}, pc {i['pc']:.6g}, "
          f"pe {i['pe']:.6g}, xb {i['xb'] if i['xb'] is None else format(i['xb'], '.6g')}")
print(f"  picked {sweep['picked']}; every count identical to its run alone: {'yes' if same else 'NO'}")
PY
