#!/usr/bin/env bash
# ansible-test sanity on the collection, with the tests that Debian's
# ansible-core runs offline. The others (ansible-doc, import, pep8, pylint,
# runtime-metadata, validate-modules, yamllint) install pinned Python packages
# into a virtual environment from the network first, so they are left out;
# ansible-doc renders each module's documentation here instead.
# Usage: tests/ansible/sanity.sh     Exit code 77: ansible-test is missing.
set -euo pipefail
collection="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../ansible" && pwd)"
for tool in ansible-test ansible-doc; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (Debian package ansible-core)"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# ansible-test wants the collection at ansible_collections/NAMESPACE/NAME, not through a link.
tree="$work/ansible_collections/quorin/firmware"
mkdir -p "$tree"
cp -r "$collection/." "$tree/"
rm -rf "$tree/tests/output"
find "$tree" -name __pycache__ -prune -exec rm -rf {} +
python="$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')"
cd "$tree"
# HOME too: ansible-test keeps its virtual environments and caches there.
HOME="$work" ansible-test sanity --python "$python" --color no \
    --skip-test ansible-doc --skip-test import --skip-test pep8 --skip-test pylint \
    --skip-test runtime-metadata --skip-test validate-modules --skip-test yamllint
export ANSIBLE_COLLECTIONS_PATH="$work"
for module in devices update; do
    out="$(ansible-doc quorin.firmware.$module 2>&1)" || { echo "$out"; exit 1; }
    [[ "$out" != *WARNING* && "$out" == *EXAMPLES* && "$out" == *"RETURN VALUES"* ]] ||
        { echo "$out"; echo "FAIL: ansible-doc quorin.firmware.$module does not render whole"; exit 1; }
done
out="$(ansible-doc -t role quorin.firmware.rolling_update 2>&1)" || { echo "$out"; exit 1; }
echo "PASS"
