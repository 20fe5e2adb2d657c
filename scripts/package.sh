#!/usr/bin/env bash
# Makes the Debian package, clustrova_<version>_amd64.deb, from the build in build/ (or the
# folder in BUILD_DIR; built first when it is missing), checks it with lintian (an error fails;
# every tag lintian shows is printed) and asks apt whether its dependencies can be installed.
# Install the package with
#   sudo apt install ./build/clustrova_<version>_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
if [ ! -f "$dir/CPackConfig.cmake" ]; then
    bash scripts/build.sh
fi
cmake --build "$dir" --parallel "$(nproc)" --target clustrova clustrova-cli
deb=$(cd "$dir" && cpack --config CPackConfig.cmake -G DEB |
    sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p')
[ -f "$deb" ] || { echo "error: cpack made no package" >&2; exit 1; }
echo "package: $deb"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
# lintian warns when run as root (as in a container); that line says nothing of the package.
grep -v '^running with root privileges' <<<"$report" || true
if [ "$status" -ne 0 ]; then
    echo "error: lintian found errors in $deb" >&2
    exit 1
fi
echo "lintian: no errors"

# lintian does not know whether the named dependencies exist: apt, asked to install the package
# without doing it, does. It needs the package lists (apt-get update).
if compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" >/dev/null ||
        { echo "error: apt cannot install $deb with its dependencies" >&2; exit 1; }
    echo "apt: the dependencies can be installed"
else
    echo "apt: no package lists, dependencies not checked (run apt-get update)"
fi
