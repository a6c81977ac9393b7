#!/usr/bin/env bash
# The collection's module tests (Python's unittest; they run under pytest too)
# with a fake zentuflash, the collection importable as Ansible imports it.
# Usage: tests/ansible/units.sh     Exit code 77: ansible-core is missing.
set -euo pipefail
collection="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../ansible" && pwd)"
/usr/bin/python3 -c "import ansible.module_utils.basic" 2>/dev/null || { echo "SKIP: ansible-core is missing"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ansible_collections/quorin"
ln -s "$collection" "$work/ansible_collections/quorin/firmware"
cd "$work"
# No byte code left in the source tree.
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$work" /usr/bin/python3 -m unittest -v \
    ansible_collections.quorin.firmware.tests.unit.plugins.modules.test_devices \
    ansible_collections.quorin.firmware.tests.unit.plugins.modules.test_update
