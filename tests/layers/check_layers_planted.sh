#!/usr/bin/env bash
# scripts/check-layers on small planted trees: one include each, in a fresh
# tree, and whether the check lets it through or names it.
# Usage: check_layers_planted.sh <path of scripts/check-layers>
set -euo pipefail
check=$1
failures=0

# case <file> <include line> <pass|fail>
case_() {
    local file=$1 line=$2 expected=$3 tree output status=0
    tree=$(mktemp -d)
    mkdir -p "$tree"/{platform,devlibs,packages,devices,update,app,cli,sim,tests/support}
    touch "$tree/app/main_form.h" "$tree/cli/options.h" "$tree/devices/device_row.h" \
        "$tree/packages/profile.h" "$tree/update/log_relay.h" "$tree/tests/support/fake_bus.h"
    mkdir -p "$(dirname "$tree/$file")"
    printf '// planted\n%s\n' "$line" > "$tree/$file"
    output=$("$check" "$tree" 2>&1) || status=$?
    rm -rf "$tree"
    if [ "$expected" = pass ] && [ "$status" -ne 0 ]; then
        echo "FAIL: $file with $line was refused: $output"
        failures=$((failures + 1))
    elif [ "$expected" = fail ] && { [ "$status" -eq 0 ] || ! grep -q "^$file:2: includes " <<< "$output"; }; then
        echo "FAIL: $file with $line was not named (status $status): $output"
        failures=$((failures + 1))
    else
        echo "ok: $file with $line: $expected"
    fi
}

case_ devices/device_list.cpp '#include "app/main_form.h"' fail
case_ update/log_relay.cpp '#include <app/main_form.h>' fail
case_ platform/beep.h '#include "../update/log_relay.h"' fail
case_ packages/lookup.cpp '#include "devices/device_row.h"' fail
case_ app/main.cpp '#include "cli/options.h"' fail
case_ cli/main.cpp '#include "app/main_form.h"' fail
case_ devices/x.cpp '#include "tests/support/fake_bus.h"' fail
case_ update/run.cpp '#include "devices/device_row.h"' pass
case_ devices/sub/x.cpp '#include "packages/profile.h"' pass
case_ cli/main.cpp '#include "update/log_relay.h"' pass
case_ app/memo_log.cpp '#include "memo_log.moc"' pass
case_ app/x.cpp '#include <QString>' pass
case_ sim/world.cpp '#include "app/main_form.h"' pass

[ "$failures" -eq 0 ]
