#!/usr/bin/env bash
# Runs every benchmark and comparison script once at a tiny size, so that
# none breaks unnoticed; measures nothing worth reading.
#   bench/smoke.sh BUILD_DIR
# A benchmark that exits 77 cannot run here (a peer program is missing) and
# says why; it is listed as skipped. Any other failure fails the run.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: smoke.sh BUILD_DIR}" && pwd)"
bench="$build/bench"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
failed=() skipped=()

# The Google Benchmark programs: one short repetition of their small cases.
gbench=(--benchmark_repetitions=1 --benchmark_min_time=0.001)

run() {
  local name=$1 rc
  shift
  "$@" >"$log" 2>&1
  rc=$?
  # A filter that matches nothing runs nothing and still exits 0.
  if ((rc == 0)) && grep -q "Failed to match any benchmarks" "$log"; then
    rc=1
  fi
  if ((rc == 0)); then
    echo "ok       $name"
  elif ((rc == 77)); then
    echo "skipped  $name: $(tail -n 1 "$log")"
    skipped+=("$name")
  else
    echo "FAILED   $name (exit $rc)"
    tail -n 20 "$log" | sed 's/^/    /'
    failed+=("$name")
  fi
}

run encoders_bench "$bench/encoders_bench" "${gbench[@]}" '--benchmark_filter=warm|JSON'
run regex_bench "$bench/regex_bench" "${gbench[@]}" '--benchmark_filter=/1024$'
run digests_bench "$bench/digests_bench" "${gbench[@]}" '--benchmark_filter=CalcMD5/memory_stream'
run vendor_lookup_bench "$bench/vendor_lookup_bench" "${gbench[@]}" '--benchmark_filter=/100$'
run context_startup_bench "$bench/context_startup_bench" --children=4 --rounds=1
run refresh_bench "$bench/refresh_bench" --rounds=1
run csv_export_bench "$bench/csv_export_bench" --rounds 1 --sizes 1000
run translation_bench "$bench/translation_bench" --quick
run base64_stream_bench "$bench/base64_stream_bench" --rounds 1 --size-mib 1
run paste_bench "$bench/paste_bench" --rounds 1 --sizes 1000
run vector_paths_bench "$bench/vector_paths_bench" --rounds=1 --kib=16
run startup_compare.sh "$here/startup_compare.sh" "$build" 1
run digests_vs_openssl.sh "$here/digests_vs_openssl.sh" "$bench/digests_bench" 1 1
run macfmt_compare.sh env MACFMT_BENCH_SIZES=1 MACFMT_BENCH_LINES=1000 "$here/macfmt_compare.sh" "$build" 1
run macfmt_features.sh env MACFMT_FEATURES_SIZES=1 "$here/macfmt_features.sh" "$build" 1
run vendor_lookup_vs_netaddr.py "$here/vendor_lookup_vs_netaddr.py" "$build" 1
run python_vs_netaddr.py "$here/python_vs_netaddr.py" "$build" 1 1000
run js_vs_oui_data.sh "$here/js_vs_oui_data.sh" "$build" 1 1000
run vendor_index_build.sh env VENDOR_INDEX_MIB=0.25 "$here/vendor_index_build.sh" "$build" 1
run web_page_bench.py "$here/web_page_bench.py" "$build" 1 100
run trntool_import_compare.sh env TRNTOOL_BENCH_SIZES=1000 "$here/trntool_import_compare.sh" "$build" 1

run trntool_get_vs_gettext.sh env TRNTOOL_GET_SIZES=1000 "$here/trntool_get_vs_gettext.sh" "$build" 1
echo "${#failed[@]} failed, ${#skipped[@]} skipped"
((${#failed[@]} == 0))
