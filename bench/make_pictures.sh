#!/usr/bin/env bash
# Writes the benchmark pictures, all 24-bit uncompressed BMP (the only format every peer runner
# reads), into the folder given as argument:
#   photo-0.07mp.bmp   256 x 256    the built-in photograph (resources/builtin-photo.bmp)
#   photo-1mp.bmp      1280 x 800   "Evening Glow" (Ian Hex, LGPL-3, Debian plasma-workspace-wallpapers)
#                                   reduced from its 2560 x 1600 original (area average)
#   photo-4mp.bmp      2560 x 1600  the same photograph as shipped, decoded from its JPEG
#   photo-12mp.bmp     4000 x 3000  the same photograph enlarged to 4800 x 3000 (Lanczos) and cut to
#                                   4:3 from the middle: Debian ships no photograph this large
#   distinct-4mp.bmp   2048 x 2048  4,194,304 different colours drawn without repetition from the
#                                   whole colour cube (seeded), in random order: no two pixels share
#                                   a colour, so a colour histogram saves nothing
# The photograph is the one with the most distinct colours (about 300,000 in 4 MP) among the
# photographs in Debian's wallpaper packages, so the histogram helps least there. It comes from the
# installed package when present, otherwise `apt-get download` fetches the package into the
# folder's cache (no root needed; run `apt-get update` once on a fresh machine).
# Needs /usr/bin/python3 with PIL and NumPy (python3-pil, python3-numpy).
# Usage: bench/make_pictures.sh OUT_DIR [--force]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 OUT_DIR [--force]" >&2; exit 2; }
out=$1
force=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
builtin="$here/../resources/builtin-photo.bmp"
package=plasma-workspace-wallpapers
member=usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg
mkdir -p "$out"
out=$(cd "$out" && pwd)

all=(photo-0.07mp.bmp photo-1mp.bmp photo-4mp.bmp photo-12mp.bmp distinct-4mp.bmp)
if [ "$force" != --force ]; then
    missing=0
    for f in "${all[@]}"; do [ -s "$out/$f" ] || missing=1; done
    if [ $missing = 0 ]; then
        echo "pictures already in $out (--force to rebuild)" >&2
        exit 0
    fi
fi

photo=/$member
if [ ! -s "$photo" ]; then
    cache="$out/.cache"
    photo="$cache/$member"
    if [ ! -s "$photo" ]; then
        mkdir -p "$cache"
        echo "fetching $package with apt-get download ..." >&2
        (cd "$cache" && rm -f ${package}_*.deb && apt-get download -q "$package" >&2)
        dpkg-deb --fsys-tarfile "$cache"/${package}_*.deb | tar -x -C "$cache" "./$member"
        rm -f "$cache"/${package}_*.deb
    fi
fi

/usr/bin/python3 - "$photo" "$builtin" "$out" <<'EOF'
import hashlib, os, shutil, sys
import numpy as np
from PIL import Image

photo, builtin, out = sys.argv[1:4]


def save(img, name, note):
    path = os.path.join(out, name)
    img.convert("RGB").save(path, format="BMP")  # PIL writes 24-bit, uncompressed, bottom-up
    log(name, note)


def log(name, note):
    path = os.path.join(out, name)
    with Image.open(path) as im:
        w, h = im.size
        a = np.asarray(im.convert("RGB")).reshape(-1, 3).astype(np.uint32)
    distinct = len(np.unique((a[:, 0] << 16) | (a[:, 1] << 8) | a[:, 2]))
    digest = hashlib.sha256(open(path, "rb").read()).hexdigest()[:16]
    line = f"{name}\t{w}x{h}\t{w * h} px\t{distinct} distinct colours\tsha256 {digest}\t{note}"
    print(line, file=sys.stderr)
    with open(os.path.join(out, "PICTURES.txt"), "a") as f:
        f.write(line + "\n")


open(os.path.join(out, "PICTURES.txt"), "w").close()
shutil.copyfile(builtin, os.path.join(out, "photo-0.07mp.bmp"))
log("photo-0.07mp.bmp", "the built-in photograph")

src = Image.open(photo).convert("RGB")
assert src.size == (2560, 1600), src.size
save(src.reduce(2), "photo-1mp.bmp", "Evening Glow reduced 2x2 (area average)")
save(src, "photo-4mp.bmp", "Evening Glow as shipped (2560x1600 JPEG)")
big = src.resize((4800, 3000), Image.LANCZOS).crop((400, 0, 4400, 3000))
save(big, "photo-12mp.bmp", "Evening Glow enlarged to 4800x3000 (Lanczos), middle 4000x3000")
del big

rng = np.random.default_rng(20261213)
colours = rng.choice(1 << 24, size=1 << 22, replace=False).astype(np.uint32)  # random order too
rgb = np.stack([(colours >> 16) & 255, (colours >> 8) & 255, colours & 255], axis=1)
save(Image.fromarray(rgb.astype(np.uint8).reshape(2048, 2048, 3)), "distinct-4mp.bmp",
     "all-distinct colours, seeded, shuffled")
EOF
echo "pictures written to $out" >&2
