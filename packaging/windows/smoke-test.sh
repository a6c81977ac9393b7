#!/usr/bin/env bash
# Smoke test of the two Windows ZIPs that cpack made in a build folder: unpacks
# both into one folder, starts the wizard there under Wine with the windows
# platform on a virtual X display, moves on to the Select Devices page, takes a
# screenshot of the window, presses Esc and expects exit code 0. The unpacked
# folder, the Wine prefix and the screenshot stay in <build folder>/smoke/.
# Usage: packaging/windows/smoke-test.sh <build folder>
set -euo pipefail
if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 <build folder with the ZIPs>" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
# A display of our own; Wine's desktop keeps the display it started with.
if [[ -z "${ZF_SMOKE_ON_XVFB:-}" ]]; then
    ZF_SMOKE_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

wine=/usr/lib/wine/wine64
smoke="$build/smoke"
shot="$smoke/select-devices.png"
shopt -s nullglob
wizard_zip=("$build"/zentuflash-[0-9]*-win64.zip)
demo_zip=("$build"/zentuflash-demo-[0-9]*-win64.zip)
if [[ ${#wizard_zip[@]} -ne 1 || ${#demo_zip[@]} -ne 1 ]]; then
    echo "smoke test: expected one zentuflash-*-win64.zip and one zentuflash-demo-*-win64.zip in $build (run cpack there)" >&2
    exit 1
fi

rm -rf "$smoke/folder" "$smoke/state" "$shot"
mkdir -p "$smoke/folder" "$smoke/state"
(cd "$smoke/folder" && cmake -E tar xf "${wizard_zip[0]}" && cmake -E tar xf "${demo_zip[0]}")

# Only the unpacked folder may serve the program: no Qt or DLL folders from the
# caller's environment. The simulated devices keep their programmed versions in
# a folder of this run, so each run starts from the demo's versions.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM WINEQT_PLUGIN_PATH WINEQT_QPA_PLATFORM
export WINEPREFIX="$smoke/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$smoke/state"
# A one-wizard lock of its own: a wizard the developer has open does not count.
export ZENTUFLASH_INSTANCE_LOCK="zentuflash-smoke-test-$$"
"$(dirname "$wine")/wineserver" -k 2>/dev/null || true
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot --init > /dev/null 2>&1
fi
# Without a window manager Wine draws the title bar itself, icon included.
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f > /dev/null 2>&1

start=$(date +%s%N)
seconds() { echo "$(( ($(date +%s%N) - start) / 1000000 ))" | sed -E 's/([0-9]{3})$/.\1/; s/^\./0./'; }
(cd "$smoke/folder" && exec "$wine" zentuflash_gui.exe) &
program=$!
window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Quorin Firmware update$' 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && break
    if ! kill -0 "$program" 2>/dev/null; then
        wait "$program" && status=0 || status=$?
        echo "smoke test: the wizard ended with exit code $status before its window showed" >&2
        exit 1
    fi
    sleep 0.2
done
if [[ -z "$window" ]]; then
    echo "smoke test: no wizard window after 60 s" >&2
    kill "$program" 2>/dev/null || true
    exit 1
fi
echo "window shown after $(seconds) s"

# Next has the focus on the Readme page: Enter leads to Select Devices.
xdotool windowfocus --sync "$window"
sleep 1
xdotool key Return
sleep 2
import -window "$window" "$shot"
xdotool key Escape
status=0
timeout 60 tail --pid="$program" -f /dev/null || { echo "smoke test: the wizard did not end on Esc" >&2; kill "$program"; exit 1; }
wait "$program" || status=$?
"$(dirname "$wine")/wineserver" -w
echo "screenshot of the Select Devices page: $shot"
echo "wizard ended with exit code $status after $(seconds) s"
[[ $status -eq 0 ]]
