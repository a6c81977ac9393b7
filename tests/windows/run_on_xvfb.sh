#!/bin/sh
# Runs a Windows test under Wine on a virtual X display of its own:
#   run_on_xvfb.sh <wine loader> <test.exe> [arguments]
# Wine's desktop keeps the display it was started with, so a Wine server that
# lingers after a test on the offscreen platform is ended first (the tests that
# come here run alone).
set -e
"$(dirname "$1")/wineserver" -k 2>/dev/null || true
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
