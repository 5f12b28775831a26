#!/usr/bin/env bash
# Projects saved by the library itself for every part, with and without code
# and off-line settings, plus truncated and damaged copies; the fuzzer writes
# them (FQ_FUZZ_CORPUS).
set -euo pipefail
out="$1" fuzzer="$2"
FQ_FUZZ_CORPUS="$out" "$fuzzer"
