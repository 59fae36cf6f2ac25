#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(g++ make cmake libgtest-dev libgmock-dev libicu-dev libbenchmark-dev
          binutils-mingw-w64-i686 libsqlite3-dev)
# Baselines of the benchmarks (zlib, the classic compress program).
packages+=(zlib1g-dev ncompress)
# Drawing in the platform layer and the image library: PNG pictures, FreeType and the fonts.
packages+=(libpng-dev libfreetype-dev fonts-liberation pkg-config)
[ "${QZ_WITH_CLANG:-0}" = 1 ] && packages+=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
