#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config
      libsdl2-dev libsdl2-mixer-dev libepoxy-dev libbullet-dev libglm-dev
      nlohmann-json3-dev libsqlite3-dev libimgui-dev libstb-dev libfmt-dev
      fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev
      libgl1-mesa-dri libegl1 libwebp-dev xvfb xauth desktop-file-utils appstream
      clang-14 libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
