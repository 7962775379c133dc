#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a word (no error,
# warning or hint, so one main category), and the AppStream metainfo passes
# appstreamcli validate (offline) and names that desktop entry.
#   validate_metadata.sh APP_SOURCE_DIR
set -euo pipefail
app=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(desktop-file-validate "$app/macformatter.desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate reports: $out"
echo "ok: desktop entry"

metainfo=$(echo "$app"/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">macformatter.desktop</launchable>' "$metainfo" \
  || fail "the metainfo does not name the desktop entry"
echo "ok: AppStream metainfo"
