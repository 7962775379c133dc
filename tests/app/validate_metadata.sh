#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a word (no error,
# warning or hint, so one main category), and the AppStream metainfo passes
# appstreamcli validate (offline) and names that desktop entry. Every place
# that states the licence states the one in LICENSE: the metainfo's licence
# expression, and debian/copyright's MIT text word for word, with the icons
# under the LGPL 2.1.
#   validate_metadata.sh PROJECT_SOURCE_DIR
set -euo pipefail
root=$1
app=$root/app
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(desktop-file-validate "$app/macformatter.desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z $out ]] || fail "desktop-file-validate reports: $out"
echo "ok: desktop entry"

metainfo=$(echo "$app"/*.metainfo.xml)
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">macformatter.desktop</launchable>' "$metainfo" \
  || fail "the metainfo does not name the desktop entry"
grep -q '<project_license>MIT AND LGPL-2.1-only</project_license>' "$metainfo" \
  || fail "the metainfo's project_license is not the code's and the icons' licence"
for shot in $(sed -n 's|.*<image[^>]*>https://[^<]*/docs/\([^<]*\)</image>.*|\1|p' "$metainfo"); do
  [[ -f $root/docs/$shot ]] || fail "the metainfo shows docs/$shot, which does not exist"
done
echo "ok: AppStream metainfo"

# The permission text of LICENSE (from the line after the copyright to the
# end of the warranty paragraph) against debian/copyright's Expat stanza,
# both reflowed to one word a line.
words() { tr -s ' \n' '\n\n' | sed '/^\.\?$/d'; }
license_mit=$(sed -n '/^Permission is hereby granted/,/^SOFTWARE\.$/p' "$root/LICENSE" | words)
debian_mit=$(awk '/^$/ { inside = 0 } inside { print } prev == "" && /^License: Expat$/ { inside = 1 } { prev = $0 }' \
               "$root/debian/copyright" | words)
[[ -n $license_mit && $license_mit == "$debian_mit" ]] \
  || fail "debian/copyright's Expat text differs from LICENSE: $(diff <(echo "$license_mit") <(echo "$debian_mit") | head -5)"
grep -A2 '^Files: app/resources/icons/\*$' "$root/debian/copyright" | grep -q '^License: LGPL-2.1-only$' \
  || fail "debian/copyright does not give the icons the LGPL 2.1"
grep -q 'GNU Lesser General Public License version 2.1' "$root/LICENSE" || fail "LICENSE does not name the icons' licence"
echo "ok: licence statements agree"
