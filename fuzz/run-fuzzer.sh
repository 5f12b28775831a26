#!/usr/bin/env bash
# run-fuzzer.sh replay FUZZER DIR
#   runs every saved input in DIR once (no files: nothing to do)
# run-fuzzer.sh fuzz FUZZER CORPUS WORK SECONDS [DICT] [RUNS]
#   fuzzes for SECONDS (or RUNS executions, whichever ends first) from a
#   fresh copy of the starting corpus in WORK; a crash, leak, timeout or
#   sanitizer report leaves its input in WORK/findings and fails.
set -euo pipefail
mode="$1" fuzzer="$2"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
case "$mode" in
  replay)
    dir="$3"
    shopt -s nullglob
    inputs=("$dir"/*)
    if ((${#inputs[@]} == 0)); then
      echo "no saved inputs in $dir"
      exit 0
    fi
    exec "$fuzzer" -runs=1 "${inputs[@]}"
    ;;
  fuzz)
    samples="$3" work="$4" seconds="$5" dict="${6:-}" runs="${7:--1}"
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/findings"
    if [[ -d "$samples" ]]; then
      cp -r "$samples"/. "$work/corpus/"
    fi
    args=(-max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048
          -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/findings/")
    if [[ -n "$dict" ]]; then
      args+=(-dict="$dict")
    fi
    exec "$fuzzer" "${args[@]}" "$work/corpus"
    ;;
  *)
    echo "usage: run-fuzzer.sh replay FUZZER DIR | fuzz FUZZER CORPUS WORK SECONDS [DICT] [RUNS]" >&2
    exit 2
    ;;
esac
