#!/usr/bin/env bash
# Runs the demo application: the sample component QZEssai driven by demo/essai.qzs through the
# host stand-in. Usage: tools/demo.sh <bin dir>
set -euo pipefail
bin="${1:?usage: tools/demo.sh <bin dir>}"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QZ_DEVICE_ROOT="${QZ_DEVICE_ROOT:-$(cd "$bin/.." && pwd)/device-demo}"
exec "$bin/qzrun" "$bin/QZEssai.so" "$racine/demo/essai.qzs"
