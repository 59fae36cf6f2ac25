#!/usr/bin/env bash
# Runs the demo applications through the host stand-in: the sample component QZEssai driven by
# demo/essai.qzs, then the device access component over a volume file by demo/cdb.qzs.
# Usage: tools/demo.sh <bin dir>
set -euo pipefail
bin="${1:?usage: tools/demo.sh <bin dir>}"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QZ_DEVICE_ROOT="${QZ_DEVICE_ROOT:-$(cd "$bin/.." && pwd)/device-demo}"
"$bin/qzrun" "$bin/QZEssai.so" "$racine/demo/essai.qzs"
"$bin/qzvolume" '\demo.cdb'
exec "$bin/qzrun" "$bin/ZN140CE.so" "$racine/demo/cdb.qzs"
