#!/usr/bin/env bash
# Times CalcSHA256 / CalcMD5 against `openssl dgst -sha256` / `-md5` on the
# same file in the page cache, both as processes started the same way,
# alternating, and prints the best time of each and the ratio (openssl time
# divided by ours: 1.0 is as fast, above is faster).
#   bench/digests_vs_openssl.sh [DIGESTS_BENCH] [SIZE_MIB] [ROUNDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
ours="${1:-$root/build/release/bench/digests_bench}"
size_mib="${2:-512}"
rounds="${3:-5}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c "$((size_mib << 20))" /dev/urandom >"$file"
cat "$file" >/dev/null # into the page cache

# Wall time of one run in seconds, its output to $work/out.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out"
  end=$(date +%s%N)
  awk -v ns="$((end - start))" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

printf '%-8s %10s %12s %8s   (%d MiB, best of %d)\n' digest "ours s" "openssl s" ratio "$size_mib" "$rounds"
for algorithm in sha256 md5; do
  best_ours=""
  best_openssl=""
  for ((i = 0; i < rounds; i++)); do
    t=$(seconds "$ours" --digest "$algorithm" "$file")
    ours_digest=$(cut -d' ' -f1 "$work/out")
    best_ours=$(min "$best_ours" "$t")
    t=$(seconds openssl dgst "-$algorithm" -r "$file")
    openssl_digest=$(cut -d' ' -f1 "$work/out")
    best_openssl=$(min "$best_openssl" "$t")
    if [[ "$ours_digest" != "$openssl_digest" ]]; then
      echo "digests differ: $ours_digest / $openssl_digest" >&2
      exit 1
    fi
  done
  awk -v name="$algorithm" -v o="$best_ours" -v p="$best_openssl" \
    'BEGIN { printf "%-8s %10.3f %12.3f %7.2fx\n", name, o, p, p / o }'
done
