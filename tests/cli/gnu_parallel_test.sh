#!/usr/bin/env bash
# The README's GNU parallel recipe for a folder spread over several machines, run on this machine
# alone (--sshlogin ":", where parallel skips the transfers): every picture of a small folder gets
# its result under its deterministic name, identical to what a batch on one machine writes with
# the same --seed. Exits 77 (skipped) when GNU parallel is not installed.
# Usage: gnu_parallel_test.sh CLUSTROVA_CLI PICTURE
set -euo pipefail
cli=$(realpath "$1")
picture=$(realpath "$2")
if ! command -v parallel >/dev/null 2>&1; then
    echo "SKIPPED: GNU parallel is not installed (Debian package parallel, installed by scripts/setup.sh)"
    exit 77
fi
if ! parallel --version 2>/dev/null | grep -q "GNU parallel"; then
    echo "SKIPPED: the parallel on PATH is not GNU parallel (moreutils has one of that name)"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/photos" "$work/reference"
ln -s "$cli" "$work/bin/clustrova-cli" # the recipe calls clustrova-cli from PATH
export PATH="$work/bin:$PATH"

# A small folder: the built-in photograph and pictures the tool makes from it; one name has a
# space, one has no suffix, one has two.
cp "$picture" "$work/photos/a.bmp"
clustrova-cli "$picture" --method hcm --clusters 5 --seed 3 --output "$work/photos/b c.bmp" >/dev/null
clustrova-cli "$picture" --method hcm --clusters 9 --seed 4 --output "$work/photos/d" >/dev/null
clustrova-cli "$picture" --method hcm --clusters 3 --seed 5 --output "$work/photos/e.f.bmp" >/dev/null
pictures=("a.bmp" "b c.bmp" "d" "e.f.bmp")

cd "$work"
# The recipe, with this machine for the list of machines.
parallel --will-cite --sshlogin : --transferfile {} --return out/{/.}.png --cleanup \
    'mkdir -p out && clustrova-cli {} --output-dir out --threads 1 --seed 1' \
    ::: photos/* >/dev/null 2>parallel.err ||
    { status=$?; cat parallel.err; echo "FAILED: parallel exited with $status"; exit 1; }
# The same folder as one batch on one machine.
clustrova-cli photos --output-dir reference --seed 1 >/dev/null

failed=0
for name in "${pictures[@]}"; do
    stem=${name%.*}
    if [ ! -s "out/$stem.png" ]; then
        echo "FAILED: no out/$stem.png for photos/$name"
        failed=1
    elif ! cmp -s "out/$stem.png" "reference/$stem.png"; then
        echo "FAILED: out/$stem.png differs from the batch's reference/$stem.png"
        failed=1
    fi
done
made=$(find out -type f | wc -l)
if [ "$made" -ne "${#pictures[@]}" ]; then
    echo "FAILED: $made files in out/, ${#pictures[@]} expected:"
    ls -la out
    failed=1
fi
# The results differ from picture to picture: the comparison compared something.
if cmp -s out/a.png "out/b c.png"; then
    echo "FAILED: two pictures gave the same result"
    failed=1
fi
[ $failed -eq 0 ] && echo "every picture's result is in out/, as the batch writes it"
exit $failed
