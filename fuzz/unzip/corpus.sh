#!/usr/bin/env bash
# Tool archives as Info-ZIP makes them (a top folder with nested folders,
# stored and deflated data, an empty file, a kept symbolic link, a comment),
# then archives the fuzzer writes itself with hostile names and modes
# (FQ_FUZZ_CORPUS).
set -euo pipefail
out="$(cd "$1" && pwd)" fuzzer="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p tool/bin tool/docs/deep/deeper
printf 'tool program\n' >tool/bin/tool
chmod 755 tool/bin/tool
seq 1 2000 >tool/docs/numbers.txt
printf 'readme\r\n' >tool/docs/deep/deeper/readme.txt
: >tool/empty
ln -s ../docs/numbers.txt tool/bin/numbers
zip -q -X -r "$out/infozip-deflated.zip" tool -x tool/bin/numbers
zip -q -X -r -0 "$out/infozip-stored.zip" tool -x tool/bin/numbers
zip -q -X -r -y "$out/infozip-symlink.zip" tool
zip -q -r "$out/infozip-times.zip" tool/bin tool/empty
printf 'FlashQuill tool archive\n' | zip -q -X -z "$out/infozip-comment.zip" tool/empty tool/bin/tool
zip -q -X -D "$out/infozip-no-folders.zip" tool/docs/numbers.txt tool/empty
FQ_FUZZ_CORPUS="$out" "$fuzzer"
