#!/usr/bin/env bash
# Installs the build into a temporary prefix and tries what was installed, as a user of the
# installed programs would:
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION [CMAKE]
# the files in their places, both programs' --version, clustrova-cli on a picture, the desktop
# entry (desktop-file-validate), the manual pages and the completion against --help, and the
# window started offscreen with a picture, with one it cannot open and with a bad command line.
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
version=$3
cmake=${4:-cmake}
here=$(dirname "$(realpath "$0")")

fail() {
    echo "error: $*" >&2
    exit 1
}
command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate not found (Debian desktop-file-utils; scripts/setup.sh installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for file in bin/clustrova bin/clustrova-cli share/applications/clustrova.desktop \
    share/icons/hicolor/32x32/apps/clustrova.png share/icons/hicolor/256x256/apps/clustrova.png \
    share/man/man1/clustrova.1 share/man/man1/clustrova-cli.1 \
    share/bash-completion/completions/clustrova-cli; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/clustrova" ] && [ -x "$prefix/bin/clustrova-cli" ] || fail "programs not executable"
# The installed programs must not look for anything in the build tree.
for program in clustrova clustrova-cli; do
    if readelf -d "$prefix/bin/$program" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
        fail "$program keeps a run-time path into $build"
    fi
done

# Each size is the icon drawn at that size.
for size in 32 256; do
    file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/clustrova.png" |
        grep -q "PNG image data, $size x $size" || fail "the ${size}x${size} icon is not that size"
done

# The version comes from the project.
[ "$("$prefix/bin/clustrova-cli" --version)" = "clustrova-cli $version" ] ||
    fail "clustrova-cli --version: $("$prefix/bin/clustrova-cli" --version)"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/clustrova" --version)" = \
    "clustrova $version" ] || fail "clustrova --version needs a display or prints something else"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$prefix/bin/clustrova" --help |
    grep -q '^Usage: clustrova \[PICTURE\]' || fail "clustrova --help"

# clustrova-cli on a picture: hard c-means from given centres, a result and three layers.
photo=$source/resources/builtin-photo.bmp
mkdir "$work/layers"
json=$(cd "$work" && "$prefix/bin/clustrova-cli" "$photo" --method hcm --clusters 3 \
    --centres "0,0,0;128,128,128;255,255,255" --output result.png --layers layers --json)
grep -q '"width":256,"height":256' <<<"$json" || fail "clustrova-cli printed: $json"
file -b "$work/result.png" | grep -q "PNG image data, 256 x 256" || fail "no result.png written"
[ "$(find "$work/layers" -name '*.BMP' | wc -l)" -eq 3 ] || fail "not 3 layer files"

# The desktop entry: valid, starting the installed program on a file, with an installed icon.
desktop=$prefix/share/applications/clustrova.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx 'Exec=clustrova %f' "$desktop" || fail "Exec does not start clustrova on a file"
grep -qx 'Icon=clustrova' "$desktop" || fail "Icon is not clustrova"
grep -qx 'Categories=Graphics;2DGraphics;' "$desktop" || fail "Categories"
for type in bmp jpeg gif png tiff webp; do
    grep -q "^MimeType=.*image/$type;" "$desktop" || fail "MimeType lacks image/$type"
done

# The manual pages and the completion say what the installed programs' --help says.
bash "$here/check_manual.sh" "$prefix/share/man/man1/clustrova-cli.1" "$prefix/bin/clustrova-cli"
bash "$here/check_manual.sh" "$prefix/share/man/man1/clustrova.1" "$prefix/bin/clustrova"
bash "$here/check_completion.sh" "$prefix/share/bash-completion/completions/clustrova-cli" \
    "$prefix/bin/clustrova-cli"

# The window, offscreen, started with a picture; it quits once started. A picture it cannot
# open gets the window's message, also on standard error, and the window stays.
window() {
    (cd "$work" && HOME=$work/home XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen \
        CLUSTROVA_QUIT_AFTER_START=1 timeout 120 "$prefix/bin/clustrova" "$@")
}
mkdir "$work/home"
status=0
window "$photo" 2>"$work/good.err" || status=$?
[ "$status" -eq 0 ] || fail "the window with $photo ended with status $status: $(cat "$work/good.err")"
if grep '^clustrova:' "$work/good.err"; then
    fail "the window reported a failure for $photo"
fi
printf 'BM this is no picture' >"$work/broken.bmp"
status=0
window broken.bmp 2>"$work/broken.err" || status=$?
[ "$status" -eq 0 ] || fail "the window with broken.bmp ended with status $status"
grep -qx 'clustrova: 无法打开图片文件 "broken.bmp": .*' "$work/broken.err" ||
    fail "no message for broken.bmp: $(cat "$work/broken.err")"
status=0
window "$photo" "$photo" 2>"$work/usage.err" || status=$?
[ "$status" -eq 2 ] && grep -q '^clustrova: more than one picture: .* (see --help)$' "$work/usage.err" ||
    fail "two pictures: status $status, $(cat "$work/usage.err")"
echo "installed into $prefix and tried"
