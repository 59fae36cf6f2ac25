#!/usr/bin/env bash
# Runs the demo application: demo/essai.qzs packed into a copy of the launcher QZExe, which finds
# the runtime (the host stand-in and the sample component QZEssai) in the device's runtime
# directory. Usage: tools/demo.sh <bin dir>; exits with the application's code.
set -euo pipefail
bin="${1:?usage: tools/demo.sh <bin dir>}"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QZ_DEVICE_ROOT="${QZ_DEVICE_ROOT:-$(cd "$bin/.." && pwd)/device-demo}"
mkdir -p "$QZ_DEVICE_ROOT/Windows/KESTRAL/QZ14.0" "$QZ_DEVICE_ROOT/Program Files/Essai"
cp -f "$bin/ZN140VM.so" "$bin/ZN140VM.res" "$bin/QZEssai.so" "$QZ_DEVICE_ROOT/Windows/KESTRAL/QZ14.0/"
application="$QZ_DEVICE_ROOT/Program Files/Essai/Essai"
"$bin/QZPack" "$bin/QZExe" "$application" "$racine/demo/essai.qzs" --component QZEssai.dll
exec "$application"
