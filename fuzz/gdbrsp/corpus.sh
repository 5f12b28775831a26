#!/usr/bin/env bash
# Server replies as QEMU and probes' GDB servers send them (acknowledgements,
# stop replies, console output, memory, run-length and escaped binary
# replies, damaged frames), memory maps and target descriptions; the fuzzer
# writes them (FQ_FUZZ_CORPUS).
set -euo pipefail
out="$1" fuzzer="$2"
FQ_FUZZ_CORPUS="$out" "$fuzzer"
