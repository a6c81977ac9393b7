#!/usr/bin/env bash
# The collection end to end: its tarball built and installed as a user would,
# then the sample rolling-update playbook on a fleet of three "hosts" on this
# machine, each with a simulated world of its own (scenario, lock, run
# records, call trace), with the built zentuflash.
#   check mode:   reports what would change, programs nothing (no programming
#                 or restart call in any trace);
#   first run:    programs the newer devices (changed); bench2's Tarn fails,
#                 bench2 is failed with its record fetched, the others finish;
#                 --diff shows the versions;
#   second run:   changes nothing (ok); check mode then reports nothing either.
# Usage: tests/ansible/e2e.sh BIN_DIR   (the folder of the built zentuflash)
# Exit code 77: ansible-playbook is missing (ctest counts the test as skipped).
set -euo pipefail
bin_dir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
for tool in ansible-playbook ansible-galaxy; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (Debian package ansible-core)"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tarball, installed from the file alone (no network).
export ANSIBLE_COLLECTIONS_PATH="$work/collections"
ansible-galaxy collection build "$root/ansible" --output-path "$work/dist" >/dev/null
ansible-galaxy collection install --offline -p "$work/collections" "$work"/dist/quorin-firmware-*.tar.gz >/dev/null
export ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_REMOTE_TEMP="$work/ansible-tmp"
export ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_HOST_KEY_CHECKING=0

# card name driver number serial firmware identity [extra key = value ...]
card() {
    printf '[card]\nname = %s\ndriver = %s\ncard_number = %s\nserial = %s\nfirmware = %s\nidentity = %s\nprogram_ms = 150\nprogram_blocks = 5\n' \
        "$1" "$2" "$3" "$4" "$5" "$6"
    shift 6
    printf '%s\n' "$@"
}
talvex() { card "Quorin USB/2 Talvex" zmely_usb "$1" "$2" "$3" "101 1"; }
tarn() { local n="$1" s="$2" f="$3"; shift 3; card "Quorin USB/1 Tarn" zmell_usb "$n" "$s" "$f" "301 1 2" "$@"; }
rapid() { card "Quorin USB/2 Talvex Rapid" zmelyr_usb "$1" "$2" "$3" "103 2"; }

world() {
    local host="$1" dir="$work/worlds/$1"
    mkdir -p "$dir/packages"
    cp -r "$root/demo/mzentu" "$root/demo/tarn" "$root/demo/zentuflash.ini" "$root/demo/talvex_rapid_5_2_30.bin" "$dir/packages/"
    # Programmed versions last across the runs through the state file.
    { printf '[world]\nstate_file = %s\n' "$dir/sim.state"; cat; } > "$dir/scenario.txt"
    cat > "$work/inventory/host_vars/$host.yml" <<EOF
firmware_packages: $dir/packages
firmware_environment:
  ZELSIM_SCENARIO: $dir/scenario.txt
  ZELSIM_TRACE_FILE: $dir/trace
  ZENTUFLASH_INSTANCE_LOCK: zentuflash-ansible-e2e-$$-$host
  XDG_STATE_HOME: $dir/state
EOF
}
mkdir -p "$work/inventory/host_vars"
cat > "$work/inventory/hosts.yml" <<EOF
benches:
  hosts:
    bench1:
    bench2:
    bench3:
  vars:
    ansible_connection: local
    ansible_python_interpreter: /usr/bin/python3
    firmware_zentuflash: $bin_dir/zentuflash
    firmware_records_dir: $work/records
EOF
# bench1: the Talvex is behind, the Tarn up to date.
{ talvex 0 210417 3.10.200; tarn 1 118830 2.4.77; } | world bench1
# bench2: the Talvex is behind and updates; the Tarn fails while it is written.
{ talvex 0 210418 3.10.200; tarn 1 118831 2.3.61 "fail_after_blocks = 2"; } | world bench2
# bench3: both behind.
{ tarn 0 118832 2.3.61; rapid 1 402288 5.1.18; } | world bench3

playbook() {
    # Two hosts a batch, the fleet going on while at most half of a batch fails.
    ansible-playbook -i "$work/inventory/hosts.yml" quorin.firmware.rolling_update \
        -e fleet_batch=2 -e fleet_max_fail_percentage=50 "$@"
}
# The recap line of a host: "ok=3 changed=1 unreachable=0 failed=0 ..."
recap() { sed -n "s/^$1 *: //p" "$2" | tr -s ' '; }
expect_recap() { # host log changed failed
    local line
    line="$(recap "$1" "$2")"
    [[ "$line" == *" changed=$3 "* && "$line" == *" failed=$4 "* ]] ||
        fail "$1 in $2: expected changed=$3 failed=$4, got: $line"
}
programming_calls() { grep -cE ' (DoProgram|DoProgramZentu|cleanup_and_reset|cleanup_and_reset_zentu)\(' "$1" || true; }

echo "--- check mode: what would change, nothing programmed (${SECONDS} s)"
playbook --check --diff > "$work/check.log" 2>&1 || { cat "$work/check.log"; fail "check mode run failed"; }
for host in bench1 bench2 bench3; do
    trace="$work/worlds/$host/trace"
    [[ -s "$trace" ]] || fail "$host: zentuflash list left no trace (the world was not the host's own)"
    [[ "$(programming_calls "$trace")" == 0 ]] || fail "$host: check mode programmed or restarted: $(grep -E 'DoProgram|cleanup_and_reset' "$trace")"
    expect_recap "$host" "$work/check.log" 1 0
    [[ ! -e "$work/worlds/$host/state/zentuflash/runs" ]] || fail "$host: check mode left a run record"
done
grep -q '210417 Quorin USB/2 Talvex: 3.10.200 -> 3.12.415, would be programmed' "$work/check.log" ||
    fail "check mode does not report bench1's Talvex: $(cat "$work/check.log")"
grep -q '118830' "$work/check.log" && fail "check mode reports bench1's Tarn, which is up to date"

echo "--- first run: the newer devices programmed, bench2 failed with its record fetched (${SECONDS} s)"
status=0
playbook --diff > "$work/first.log" 2>&1 || status=$?
[[ $status == 2 ]] || { cat "$work/first.log"; fail "first run: expected exit code 2 (a host failed), got $status"; }
expect_recap bench1 "$work/first.log" 1 0
expect_recap bench2 "$work/first.log" 1 1
expect_recap bench3 "$work/first.log" 1 0
for line in '-210417 Quorin USB/2 Talvex: 3.10.200' '+210417 Quorin USB/2 Talvex: 3.12.415'; do
    grep -qxF -- "$line" "$work/first.log" || fail "--diff does not show '$line': $(cat "$work/first.log")"
done
grep -q 'zentuflash update ended with exit code 1 (a device failed or the run was stopped). Quorin USB/1 Tarn (118831): failed (error 1). Error: writing block 3 failed (code 1)' "$work/first.log" ||
    fail "bench2's failure message is missing"
records=("$work"/records/bench2/*.log)
[[ -f "${records[0]}" ]] || fail "bench2's run record was not fetched: $(ls -R "$work/records" 2>&1)"
grep -q 'Failure!' "${records[0]}" || fail "the fetched record is not the failed run's: $(cat "${records[0]}")"
[[ ! -e "$work/records/bench1" && ! -e "$work/records/bench3" ]] || fail "records were fetched of hosts that did not fail"
[[ "$(programming_calls "$work/worlds/bench3/trace")" != 0 ]] || fail "bench3 (the second batch) was not updated"

echo "--- second run: nothing left to do (${SECONDS} s)"
playbook --limit bench1,bench3 --diff > "$work/second.log" 2>&1 || { cat "$work/second.log"; fail "second run failed"; }
expect_recap bench1 "$work/second.log" 0 0
expect_recap bench3 "$work/second.log" 0 0
playbook --limit bench1,bench3 --check > "$work/check2.log" 2>&1 || { cat "$work/check2.log"; fail "check mode after the update failed"; }
expect_recap bench1 "$work/check2.log" 0 0
expect_recap bench3 "$work/check2.log" 0 0
echo "PASS (${SECONDS} s)"
