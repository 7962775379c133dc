#!/usr/bin/env bash
# The JavaScript package as its users get it: the tarball that npm pack made,
# installed by npm into a fresh folder (offline: it needs nothing else), then
# used from Node.js through require() and through import, its answers
# compared with the real macfmt's. The tarball must hold what package.json
# names and nothing else (no peer, no test).
#   package_test.sh TARBALL MACFMT
set -euo pipefail
tarball=$1
macfmt=$2
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

listed=$(tar tzf "$tarball" | sort | tr '\n' ' ')
[[ $listed == "package/LICENSE package/README.md package/index.cjs package/index.d.mts package/index.d.ts package/index.mjs package/package.json package/tarnwick-mac-core.cjs package/vendor-data.cjs " ]] \
  || fail "the tarball holds: $listed"

cd "$work"
echo '{ "name": "fresh-project", "version": "1.0.0", "private": true }' >package.json
npm install --offline --no-audit --no-fund --ignore-scripts "$tarball" >npm.log 2>&1 || { cat npm.log >&2; fail "npm install"; }
[[ -z $(ls node_modules | grep -v '^tarnwick-mac$' | grep -v '^\.') ]] || fail "the package brought others: $(ls node_modules)"
cp "$here/package_test.cjs" "$here/package_test.mjs" .

# A key file as macfmt makes it, and what macfmt makes of a log under it.
"$macfmt" --new-key "$work/key" >/dev/null
log=$'eth0 lladdr 00:1a:2b:3c:4d:5e brd ff:ff:ff:ff:ff:ff\nARP b8:27:eb:01:02:03 on VLAN 0c29.0c47.d5aa\n'
printf '%s' "$log" >"$work/log"
"$macfmt" --pseudonymise "$work/key" -i "$work/log" >"$work/log.pseudonymised"
"$macfmt" --pseudonymise "$work/key" --keep-vendor -i "$work/log" >"$work/log.kept"
"$macfmt" -o -i "$work/log" >"$work/log.found"
# The package carries ieee-data's registry; macfmt is asked of the same files,
# not of the newest list on the machine.
"$macfmt" --registry "${MACFORMATTER_IEEE_DATA:-/usr/share/ieee-data}" --info --json 00:0c:29:0c:47:d5 b8:27:eb:01:02:03 70:b3:d5:f2:f0:11 02:00:00:00:00:01 >"$work/vendors.json"

export MACFMT="$macfmt" WORK="$work"
node package_test.cjs || fail "require('tarnwick-mac')"
node package_test.mjs || fail "import from 'tarnwick-mac'"
echo "ok: the packed tarball installed into a fresh folder and used through require() and import"
