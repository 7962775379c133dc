#!/usr/bin/env bash
# The JavaScript package tarnwick-mac against the most used OUI package of the
# npm registry, oui-data (the IEEE's MA-L, MA-M and MA-S as one JSON object,
# which the oui command looks addresses up in), same addresses, same run.
#   bench/js_vs_oui_data.sh [BUILD_DIR] [ROUNDS] [LOOKUPS]
# Both are installed into a scratch folder of the build (the peer from the
# npm registry, at the version below; ours from the build's tarball), never
# into the package. bench/js_vs_oui_data.mjs measures; see there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
bench_arguments 5 "$@"
lookups=${3:-1000000}
peer_version=2.1.9
tarball=$(find "$build/js" -maxdepth 1 -name 'tarnwick-mac-*.tgz' -print -quit 2>/dev/null || true)
# Exit status 77: something it needs is missing; nothing was measured.
if [[ -z $tarball ]]; then
  echo "cannot run: no JavaScript package in $build/js (emscripten, node, npm)" >&2
  exit 77
fi
[[ -f /usr/share/ieee-data/oui.csv ]] || { echo "cannot run: no /usr/share/ieee-data (ieee-data)" >&2; exit 77; }

scratch="$build/bench-js-peer"
mkdir -p "$scratch"
cd "$scratch"
[[ -f package.json ]] || echo '{ "name": "bench-js-peer", "version": "1.0.0", "private": true }' >package.json
if ! node -e "process.exit(require('./node_modules/oui-data/package.json').version === '$peer_version' ? 0 : 1)" 2>/dev/null; then
  npm install --no-audit --no-fund --no-save "oui-data@$peer_version" >npm-peer.log 2>&1 \
    || { echo "cannot run: the peer oui-data@$peer_version did not install (npm registry)" >&2; tail -n 5 npm-peer.log >&2; exit 77; }
fi
npm install --offline --no-audit --no-fund --no-save "oui-data@$peer_version" "$tarball" >npm.log 2>&1 \
  || { cat npm.log >&2; exit 1; }
cp "$here/js_vs_oui_data.mjs" "$scratch/"
node "$scratch/js_vs_oui_data.mjs" "$rounds" "$lookups"
