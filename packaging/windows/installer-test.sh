#!/usr/bin/env bash
# Test of the installer that cpack -G NSIS made in a build folder, under Wine in
# a prefix of its own (<build folder>/installer-test/wine), on a virtual X
# display: a silent install for all users into a folder whose path has spaces;
# the files, the Start-menu entry and the registry keys it writes; the
# installed wizard started on a package folder (simulated libraries copied
# beside it) and on a folder that does not exist; a silent uninstall that
# leaves neither the folder nor the keys. Each step says how long it took.
# Usage: packaging/windows/installer-test.sh <build folder>
set -euo pipefail
if [[ $# -ne 1 || ! -d "$1" ]]; then
    echo "usage: $0 <build folder with the installer>" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# A display of our own; Wine's desktop keeps the display it started with.
if [[ -z "${ZF_INSTALLER_TEST_ON_XVFB:-}" ]]; then
    ZF_INSTALLER_TEST_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

wine=/usr/lib/wine/wine64
wineserver="$(dirname "$wine")/wineserver"
work="$build/installer-test"
shopt -s nullglob
setup=("$build"/zentuflash-[0-9]*-win64-setup.exe)
if [[ ${#setup[@]} -ne 1 ]]; then
    echo "installer test: expected one zentuflash-*-win64-setup.exe in $build (run cpack -G NSIS there)" >&2
    exit 1
fi

fail() {
    echo "installer test: $*" >&2
    exit 1
}
started=$(date +%s%N)
step_start=$started
seconds() { echo "$(( ($(date +%s%N) - $1) / 1000000 ))" | sed -E 's/([0-9]{3})$/.\1/; s/^\./0./'; }
step_done() {
    echo "$1: $(seconds "$step_start") s"
    step_start=$(date +%s%N)
}

# Only the installed folder may serve the program: no Qt or DLL folders from the
# caller's environment; a lock and simulated devices of this run's own.
unset WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM WINEQT_PLUGIN_PATH WINEQT_QPA_PLATFORM
rm -rf "$work"
mkdir -p "$work/state"
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/state" ZENTUFLASH_INSTANCE_LOCK="zentuflash-installer-test-$$"
"$wineserver" -k 2>/dev/null || true
"$wine" wineboot --init > /dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f > /dev/null 2>&1
step_done "Wine prefix"

size_kb=$(( $(stat -c %s "${setup[0]}") / 1024 ))
echo "installer: $(basename "${setup[0]}"), $size_kb KiB"
install_dir='C:\Program Files\Quorin Test\zentuflash'
unix_dir="$WINEPREFIX/drive_c/Program Files/Quorin Test/zentuflash"
cp "${setup[0]}" "$work/setup.exe"
# NSIS reads /D= to the end of the command line, spaces and all, and only
# unquoted: cmd passes the line on as it is. A failed install may exit 0, so
# the files tell.
(cd "$work" && "$wine" cmd /c "setup.exe /S /D=$install_dir") > /dev/null 2>&1 || true
"$wineserver" -w
step_done "silent install"

for file in zentuflash_gui.exe zentuflash.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Svg.dll libstdc++-6.dll qt.conf \
    plugins/platforms/qwindows.dll plugins/styles/qwindowsvistastyle.dll Uninstall.exe; do
    [[ -f "$unix_dir/$file" ]] || fail "not installed: $file"
done
for file in zelbus32.dll vaxo_flash.dll zentu_flash.dll readme.txt scenario.txt; do
    [[ ! -e "$unix_dir/$file" ]] || fail "installed although only the demo has it: $file"
done
links=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"/*/*.lnk)
[[ ${#links[@]} -ge 1 ]] || fail "no Start-menu entry for all users"
echo "Start-menu entries: ${links[*]#"$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/"}"

# The registry as the 64-bit reg.exe reads it, the view Explorer uses.
# What reg query prints for a key, empty when the key (or value) is not there.
query() {
    local found
    found=$("$wine" reg query "$@" 2> /dev/null) && tr -d '\r' <<< "$found" || true
}
verb='HKLM\Software\Classes\Directory\shell\QuorinFirmware'
background='HKLM\Software\Classes\Directory\Background\shell\QuorinFirmware'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin zentuflash'
expect_value() { # key, value switch, expected text
    local found
    found=$(query "$1" $2)
    grep -qF -- "$3" <<< "$found" || fail "$1 ($2) does not hold: $3; reg query says: $found"
}
expect_value "$verb" /ve "Update Quorin firmware from this folder"
expect_value "$verb" "/v Icon" "$install_dir\\zentuflash_gui.exe,0"
expect_value "$verb\\command" /ve "\"$install_dir\\zentuflash_gui.exe\" \"%1\""
expect_value "$background" /ve "Update Quorin firmware from this folder"
expect_value "$background\\command" /ve "\"$install_dir\\zentuflash_gui.exe\" \"%V\""
expect_value "$uninstall_key" "/v UninstallString" "$install_dir\\Uninstall.exe"
# Classes are shared by both views; the uninstaller's key is not.
[[ -z "$(query 'HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\Quorin zentuflash')" ]] ||
    fail "the installer wrote into the 32-bit registry view"
step_done "files and registry checked"

# The installed wizard, as the folder verb starts it: on a package folder whose
# path has a space, from another working directory. The demo's packages fit the
# simulated devices, and each match call runs in that folder.
for library in zelbus32.dll vaxo_flash.dll zentu_flash.dll; do
    cp "$build/bin/$library" "$unix_dir/"
done
packages="$work/package folder"
cp -r "$source_dir/demo" "$packages"
packages_win=$("$wine" winepath -w "$packages" 2> /dev/null | tr -d '\r')
export ZELSIM_TRACE_FILE="$work/calls.trace"
program="$install_dir\\zentuflash_gui.exe"

start_wizard() { # folder argument; sets pid and window
    rm -f "$ZELSIM_TRACE_FILE"
    (cd "$work/state" && exec "$wine" "$program" "$1") > /dev/null 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 300); do
        window=$(xdotool search --onlyvisible --name '^Quorin Firmware update$' 2> /dev/null | head -1 || true)
        [[ -n "$window" ]] && return 0
        kill -0 "$pid" 2> /dev/null || fail "the wizard ended before a window showed (folder $1)"
        sleep 0.2
    done
    kill "$pid" 2> /dev/null || true
    fail "no window after 60 s (folder $1)"
}
press_escape_and_wait() { # expected exit code
    local status=0
    xdotool windowfocus --sync "$window" key Escape
    timeout 60 tail --pid="$pid" -f /dev/null || { kill "$pid"; fail "the wizard did not end on Esc"; }
    wait "$pid" || status=$?
    "$wineserver" -w
    [[ $status -eq $1 ]] || fail "the wizard ended with exit code $status, expected $1"
}

start_wizard "$packages_win"
# The trace writes a backslash as two.
grep -qF ") = 0 in \"${packages_win//\\/\\\\}\"" "$ZELSIM_TRACE_FILE" ||
    fail "no package of $packages_win matched a device; calls: $(cat "$ZELSIM_TRACE_FILE")"
press_escape_and_wait 0
step_done "wizard started on a package folder"

start_wizard "$packages_win\\no such folder"
[[ ! -e "$ZELSIM_TRACE_FILE" ]] || fail "a device library was called although the folder does not exist"
press_escape_and_wait 1
step_done "wizard started on a missing folder"

# The console program installed beside the wizard lists the same folder.
listed=$(cd "$work/state" && "$wine" "$install_dir\\zentuflash.exe" list --packages "$packages_win" 2> /dev/null |
    tr -d '\r') || fail "the installed zentuflash.exe list failed: $listed"
grep -q "^Quorin USB/2 Talvex	210417	" <<< "$listed" || fail "the installed zentuflash.exe listed: $listed"
"$wineserver" -w
step_done "command-line program listed the package folder"

# What the test put there is not the installer's to remove.
rm -f "$unix_dir"/{zelbus32,vaxo_flash,zentu_flash}.dll
"$wine" "$install_dir\\Uninstall.exe" /S > /dev/null 2>&1 || true
"$wineserver" -w
[[ ! -e "$unix_dir" ]] || fail "the uninstaller left $unix_dir: $(ls -A "$unix_dir")"
for key in "$verb" "$background" "$uninstall_key"; do
    [[ -z "$(query "$key")" ]] || fail "the uninstaller left $key"
done
links=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"/*/*.lnk)
[[ ${#links[@]} -eq 0 ]] || fail "the uninstaller left ${links[*]}"
step_done "silent uninstall"
echo "installer test passed in $(seconds "$started") s"
