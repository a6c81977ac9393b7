#!/usr/bin/env bash
# The whole wizard by keys alone, the Windows build on the windows platform
# under Wine, on a virtual X display of its own; the keys come through X as a
# keyboard sends them (xdotool): Enter (Next), Ctrl+A (every device ticked),
# Enter (Next), Alt+S (Start Upgrade), the run to its end, Enter (Close, the
# default and focused button after a successful run). The simulator's trace
# must show both devices programmed, and the program must end with exit code
# 0 at the last Enter and not before.
# Usage: xvfb-run -a keyboard_wizard.sh <wine loader> <zentuflash_gui.exe>
set -uo pipefail
wine=$1
program=$2
# Wine's desktop keeps the display it was started with: a Wine server that
# lingers from a test on the offscreen platform is ended first.
"$(dirname "$wine")/wineserver" -k 2>/dev/null || true
work=$(mktemp -d)
trap 'kill "$gui" 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/packages"
printf '[default]\nMajorVersion=7\nMinorVersion=7\nBuildNumber=7\n[sim]\nIdentities=11:22\nImage=image.bin\n' \
    >"$work/packages/zentuflash.ini"
echo firmware >"$work/packages/image.bin"
for card in 0 1; do
    printf '[card]\ndriver = zmely_usb\ncard_number = %s\nidentity = 11 22\nprogram_ms = 300\nprogram_blocks = 2\n' \
        "$card"
done >"$work/scenario.txt"

winpath() { echo "Z:${1//\//\\}"; }
# Wine hands QT_* variables to Windows programs only when they are spelt WINEQT_*.
export WINEQT_QPA_PLATFORM=windows
export ZENTUFLASH_INSTANCE_LOCK="zentuflash-keyboard-wizard-$$" # a lock of this test's own
export ZELSIM_SCENARIO="$(winpath "$work/scenario.txt")"
export ZELSIM_TRACE_FILE="$(winpath "$work/trace.txt")"
"$wine" "$program" "$(winpath "$work/packages")" >"$work/gui.log" 2>&1 &
gui=$!

fail() {
    echo "FAIL: $*"
    echo "--- the program's output:"; tail -20 "$work/gui.log"
    echo "--- the library calls:"; cut -d' ' -f3- "$work/trace.txt" 2>/dev/null | cut -c1-120
    exit 1
}

window=
for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Quorin Firmware update$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$gui" 2>/dev/null || fail "the wizard ended before its window showed"
    sleep 0.1
done
[ -n "$window" ] || fail "no wizard window"
sleep 1

press() {
    xdotool windowfocus --sync "$window" key --delay 50 "$1"
    sleep 1.5 # an access key clicks its button a moment later; Wine is slow
}
for keys in Return ctrl+a Return; do
    press "$keys"
done
# Wine takes a while to end a process: give a wrongly closed wizard the time.
sleep 3
if ! kill -0 "$gui" 2>/dev/null; then
    wait "$gui"
    fail "the wizard ended after Enter, Ctrl+A, Enter, exit code $?"
fi
press alt+s

# The run is over once the list is rebuilt after the last restart.
run_ended() {
    cut -d' ' -f3- "$work/trace.txt" 2>/dev/null |
        awk '/^cleanup_and_reset_zentu\(/ { restarted = 1; ended = 0 } /^busUnloadLibrary\(/ && restarted { ended = 1 } END { exit !ended }'
}
for _ in $(seq 600); do
    run_ended && break
    kill -0 "$gui" 2>/dev/null || fail "the wizard ended during the run"
    sleep 0.1
done
run_ended || fail "the run did not end"
programmed=$(cut -d' ' -f3- "$work/trace.txt" | grep -oE '^DoProgramZentu\(.*\) = 0 ' | grep -oE '[0-9]+\) = 0' | cut -d')' -f1 | tr '\n' ' ')
[ "$programmed" = "0 1 " ] || fail "devices programmed: '$programmed', expected '0 1 '"

press Return
for _ in $(seq 200); do
    kill -0 "$gui" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$gui" 2>/dev/null && fail "Enter after the run did not close the wizard"
wait "$gui"
code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
echo "PASS: Enter, Ctrl+A, Enter, Alt+S, Enter; devices 0 and 1 programmed; exit code 0"
