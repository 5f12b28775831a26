#!/usr/bin/env bash
# fuzz.sh [--seconds N] [--runs N] [--jobs N] [TARGET...]
# Builds the fuzzers (build/fuzz) and runs each target, all targets when none
# is named, for N seconds (default 60) or N executions, whichever ends first.
# Prints one line per target: executions, coverage, findings. Findings stay in
# build/fuzz/fuzz/work/TARGET/findings; the run fails when there is any.
#   scripts/fuzz.sh --seconds 3600 --runs 10000000   (the long run)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=60 runs=-1 jobs=1
targets=()
while (($#)); do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

bash "$root/scripts/build.sh" fuzz
out="$root/build/fuzz/fuzz"
if ((${#targets[@]} == 0)); then
  for bin in "$out"/bin/fuzz_*; do
    targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi

run_one() {
  local name="$1" dict=""
  [[ -f "$root/fuzz/$name/$name.dict" ]] && dict="$root/fuzz/$name/$name.dict"
  local log="$out/logs/$name.log"
  mkdir -p "$out/logs"
  bash "$root/fuzz/run-fuzzer.sh" fuzz "$out/bin/fuzz_$name" "$out/corpus/$name" \
    "$out/work/$name" "$seconds" "$dict" "$runs" >"$log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-14s %14s %10s %10s %9s\n' target executions coverage features findings
for name in "${targets[@]}"; do
  log="$out/logs/$name.log"
  execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  findings=$(find "$out/work/$name/findings" -type f 2>/dev/null | wc -l)
  if [[ -z "$execs" ]]; then
    findings=$((findings + 1))  # the fuzzer died before printing its stats
  fi
  ((findings == 0)) || status=1
  printf '%-14s %14s %10s %10s %9s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
exit "$status"
