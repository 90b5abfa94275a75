#!/usr/bin/env bash
# Makes the private include folder of the WebAssembly build: Boost 1.81 (unpacked from Debian's package,
# which cannot be installed beside the Boost 1.74 that libcgal-dev needs), CGAL and nlohmann json.
# Only these three are linked in, so nothing else of /usr/include leaks into the WebAssembly build.
# Usage: cmake/wasm-include.sh <output folder>
set -euo pipefail
out=$1
stamp="$out/.complete"
[ -e "$stamp" ] && exit 0

work="$out/package"
rm -rf "$out"
mkdir -p "$work" "$out/include"
(cd "$work" && apt-get download -qq libboost1.81-dev >/dev/null 2>&1) || {
  # The package lists may be missing on a fresh machine.
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  (cd "$work" && apt-get download -qq libboost1.81-dev)
}
dpkg -x "$work"/libboost1.81-dev_*.deb "$work/root"
rm -f "$work"/*.deb

ln -s "$(realpath "$work/root/usr/include/boost")" "$out/include/boost"
ln -s /usr/include/CGAL "$out/include/CGAL"
ln -s /usr/include/nlohmann "$out/include/nlohmann"
touch "$stamp"
