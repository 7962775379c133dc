#!/usr/bin/env bash
# Times CalcSHA256 / CalcMD5 against `openssl dgst -sha256` / `-md5` on the
# same file in the page cache, all as processes started the same way, in
# turn round after round, and prints medians with their spread (min-max)
# and the ratios round by round (openssl's time divided by ours: above 1.0
# we are faster), in wall time and in processor time (user and system).
#
# Ours is timed twice: as the library reads (64 KiB a system call) and
# reading 8 KiB at a time, which is what `openssl dgst` asks the system for.
# Both hash with the same OpenSSL code, so the edge over `openssl dgst`
# comes from the read size: at the same read size the ratio is about 1.0.
#   bench/digests_vs_openssl.sh [DIGESTS_BENCH] [SIZE_MIB] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
ours="${1:-$here/../build/release/bench/digests_bench}"
size_mib="${2:-512}"
rounds="${3:-7}"
openssl_read_size=8192

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/data.bin"
head -c "$((size_mib << 20))" /dev/urandom >"$file"
cat "$file" >/dev/null # into the page cache
timing_out="$work/out"
timing_dir="$work"

digest_of() { cut -d' ' -f1 "$timing_out"; }

# One run of the contender WHO: wall seconds to $work/WHO.wall, processor
# seconds to $work/WHO.cpu.
run() {
  local who=$1 wall cpu memory
  shift
  read -r wall cpu memory < <(wall_cpu_memory "$@")
  [[ -n $cpu ]] || { echo "failed: $*" >&2; exit 1; }
  echo "$wall" >>"$work/$who.wall"
  echo "$cpu" >>"$work/$who.cpu"
}

echo "$size_mib MiB file in the page cache, $rounds rounds; seconds as median [min-max]"
for algorithm in sha256 md5; do
  rm -f "$work"/*.wall "$work"/*.cpu
  for ((i = 0; i < rounds; i++)); do
    # A different one goes first in each round.
    order=(ours ours8k openssl)
    order=("${order[@]:i%3}" "${order[@]:0:i%3}")
    for who in "${order[@]}"; do
      case $who in
      ours) run ours "$ours" --digest "$algorithm" "$file" ;;
      ours8k) run ours8k "$ours" --digest "$algorithm" "$file" "$openssl_read_size" ;;
      openssl) run openssl openssl dgst "-$algorithm" -r "$file" ;;
      esac
      digest_of >>"$work/digests-$algorithm"
    done
  done
  if [[ $(sort -u "$work/digests-$algorithm" | wc -l) -ne 1 ]]; then
    echo "$algorithm: the digests differ" >&2
    exit 1
  fi
  for clock in wall cpu; do
    ratios "$work/openssl.$clock" "$work/ours.$clock" >"$work/ratio"
    ratios "$work/openssl.$clock" "$work/ours8k.$clock" >"$work/ratio8k"
    printf '%-7s %-4s ours %s   ours at 8 KiB reads %s   openssl dgst %s\n' "$algorithm" "$clock" \
      "$(shown "$work/ours.$clock")" "$(shown "$work/ours8k.$clock")" "$(shown "$work/openssl.$clock")"
    printf '%-7s %-4s ratio openssl/ours %s   at the same 8 KiB read size %s\n' "$algorithm" "$clock" \
      "$(shown "$work/ratio")" "$(shown "$work/ratio8k")"
  done
done
echo "The edge over openssl dgst is the read size: ours reads 64 KiB a system call, openssl dgst 8 KiB;"
echo "the hashing itself is the same OpenSSL code on both sides."
