#!/usr/bin/env bash
# Starts the wizard on this demo folder with the simulated devices, from the
# versions in scenario.txt (programmed versions of an earlier demo are dropped).
# With --cli, the command-line program zentuflash runs there with the
# arguments that follow instead of the wizard.
# Usage: demo/run-demo.sh [build folder] [--cli ARGS...]   (default: build)
set -euo pipefail
demo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$demo/../build"
if [[ $# -gt 0 && "$1" != --cli ]]; then
    build="$1"
    shift
fi
build="$(cd "$build" && pwd)"
program="$build/bin/zentuflash_gui"
if [[ "${1:-}" == --cli ]]; then
    shift
    program="$build/bin/zentuflash"
fi
if [[ ! -x "$program" ]]; then
    echo "No program at $program; build it first: cmake --preset default && cmake --build --preset default" >&2
    exit 1
fi
rm -f "${XDG_RUNTIME_DIR:-/tmp}/zelsim-demo.state"
# Read the scenario from the folder, so edits show without a rebuild.
export ZELSIM_SCENARIO="$demo/scenario.txt"
if [[ "$program" == */zentuflash ]]; then
    cd "$demo"
    exec "$program" "$@"
fi
cat >&2 <<'TEXT'
Demo devices: five with a package (one in this folder, the others in mzentu,
pcie, tarn and tarnv2), a prototype that no package fits (tick it to see a
failure), and two that the wizard leaves out of its list. The PCIe card asks
for a power cycle after a successful update. Flash LEDs prints a line per LED
call here.
TEXT
cd "$demo"
exec "$program"
