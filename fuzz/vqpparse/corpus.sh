#!/usr/bin/env bash
# Encoded projects with and without code and texts, and damaged copies; the
# fuzzer writes them (FQ_FUZZ_CORPUS).
set -euo pipefail
out="$1" fuzzer="$2"
FQ_FUZZ_CORPUS="$out" "$fuzzer"
