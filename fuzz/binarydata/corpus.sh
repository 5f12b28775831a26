#!/usr/bin/env bash
# The fuzzer writes its own samples: blocks made by the clipboard encoder,
# whole and cut short, and encoder inputs.
set -euo pipefail
FQ_FUZZ_CORPUS="$1" "$2"
