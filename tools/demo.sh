#!/usr/bin/env bash
# Runs the demo applications, each packed into a copy of the launcher QZExe, which finds the
# runtime (the host stand-in and the components) in the device's runtime directory: the sample
# component QZEssai driven by demo/essai.qzs, then the device access component over a volume file
# by demo/cdb.qzs and over the Pocket Outlook contacts by demo/outlook.qzs, and the messaging
# component sending and reading back an e-mail by demo/courriel.qzs. The first shows a
# splash picture (demo/splash.png) while the runtime starts; the picture of its window is saved
# under the device folder, and beside it the picture of a window in which the ActiveX/OLE
# component hosts the test control (qzcontrole); then demo/automation.qzs drives the test
# automation server through the same component. What the launcher did for the first application
# (its settings, the single-instance check, where the runtime was found and its version, the
# hand-over to the virtual machine) is printed from the journal its debug output and the host
# share, and a second start of it while it runs shows the single-instance rule; both go to the
# standard error, the applications' output alone to the standard output.
# Usage: tools/demo.sh <bin dir>; exits with the last application's code.
set -euo pipefail
bin="${1:?usage: tools/demo.sh <bin dir>}"
racine="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export QZ_DEVICE_ROOT="${QZ_DEVICE_ROOT:-$(cd "$bin/.." && pwd)/device-demo}"
runtime="$QZ_DEVICE_ROOT/Windows/KESTRAL/QZ14.0"
applications="$QZ_DEVICE_ROOT/Program Files/Demo"
mkdir -p "$runtime" "$applications"
cp -f "$bin/ZN140VM.so" "$bin/ZN140VM.res" "$bin/QZEssai.so" "$bin/ZN140CE.so" "$bin/ZN140IMG.so" \
    "$bin/ZN140MESS.so" "$bin/ZN130OLE.so" "$runtime/"
# The test automation server, found by its bare name in \Windows.
cp -f "$bin/ServeurEssai.so" "$QZ_DEVICE_ROOT/Windows/"
"$bin/QZPack" "$bin/QZExe" "$applications/Essai" "$racine/demo/essai.qzs" --component QZEssai.dll \
    --splash "$racine/demo/splash.png" --splash-message "Demo application" \
    --splash-style message 8,8,10,1,0xFFFFFF,0 --splash-version 14.0 \
    --splash-style version 8,76,8,0,0xFFFFFF,1
"$bin/QZPack" "$bin/QZExe" "$applications/Cdb" "$racine/demo/cdb.qzs" --component ZN140CE.dll
"$bin/QZPack" "$bin/QZExe" "$applications/Outlook" "$racine/demo/outlook.qzs" --component ZN140CE.dll
"$bin/QZPack" "$bin/QZExe" "$applications/Courriel" "$racine/demo/courriel.qzs" \
    --component ZN140MESS.dll
"$bin/QZPack" "$bin/QZExe" "$applications/Automation" "$racine/demo/automation.qzs" \
    --component ZN130OLE.dll
"$bin/qzvolume" '\demo.cdb'
# Each program's output starts under a line of its own, so one's ends where the next one's begins.
titre() { printf '=== %s ===\n' "$1"; }
# The contacts live in the system object store: each run starts from an empty one.
rm -f "$QZ_DEVICE_ROOT/.objectstore" "$QZ_DEVICE_ROOT/.objectstore-journal"
images="$QZ_DEVICE_ROOT/pictures"
mkdir -p "$images"
journal="$QZ_DEVICE_ROOT/journal.txt"
rm -f "$journal"
titre "Essai: the sample component QZEssai (demo/essai.qzs)"
QZ_HOST_JOURNAL="$journal" QZ_DEBUG_OUTPUT="$journal" QZ_HOST_PICTURES="$images" \
    "$applications/Essai"
{
    echo "splash window as it was shown: $images/QZEXEWnd.png"
    echo "what the launcher did for Essai (its own lines, QZExe:, among the calls the host received):"
    sed 's/^/  /' "$journal"
} >&2

# The same application started again while it runs: the first one waits with its window up.
premier="$QZ_DEVICE_ROOT/premier.txt"
rm -f "$journal" "$premier"
QZ_HOST_PAUSE=after "$applications/Essai" > "$premier" &
pid_premier=$!
for _ in $(seq 300); do
    grep -q '^pause$' "$premier" 2>/dev/null && break
    sleep 0.1
done
code=0
QZ_HOST_JOURNAL="$journal" QZ_DEBUG_OUTPUT="$journal" "$applications/Essai" > /dev/null || code=$?
kill "$pid_premier" 2>/dev/null || true
wait "$pid_premier" 2>/dev/null || true
{
    echo "a second start of Essai while the first runs (exit code $code):"
    sed 's/^/  /' "$journal"
} >&2
# The ActiveX/OLE component hosts the test control in a window; its picture goes beside. The
# same program registers the test automation server the next application drives.
"$bin/qzcontrole" "$images"
titre "Automation: the test automation server through the ActiveX/OLE component (demo/automation.qzs)"
"$applications/Automation"
titre "Cdb: a volume file through the device access component (demo/cdb.qzs)"
"$applications/Cdb"
# The replication component: a master and a subscriber over two host databases.
titre "qzreplication: the replication component"
"$bin/qzreplication"
titre "Outlook: the contacts application, Pocket Outlook through the device access component (demo/outlook.qzs)"
"$applications/Outlook"
# The message stores start empty too; the attachment is a file of the device.
rm -rf "$QZ_DEVICE_ROOT/.mapi"
mkdir -p "$QZ_DEVICE_ROOT/My Documents"
printf 'Chiffres du mois : 42 ventes.\n' > "$QZ_DEVICE_ROOT/My Documents/rapport.txt"
rm -f "$QZ_DEVICE_ROOT/My Documents/rapport relu.txt"
code=0
titre "Courriel: an e-mail sent and read back through the messaging component (demo/courriel.qzs)"
"$applications/Courriel" || code=$?
echo "saved attachment: $(cat "$QZ_DEVICE_ROOT/My Documents/rapport relu.txt")"
exit "$code"
