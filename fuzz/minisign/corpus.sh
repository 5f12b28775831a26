#!/usr/bin/env bash
# Keys and signatures made by minisign, and variants: CR LF lines, no final
# line end, missing comment lines, broken base64, the legacy algorithm,
# comments bound to the fuzzer's tool and to another version.
# Sample layout: a mode byte (0 key, 1 signature, 2 key NUL signature NUL
# file, 3 base64), then the text.
set -euo pipefail
out="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
minisign -G -W -p pub -s sec >/dev/null
printf 'tool body\n' >tool
minisign -S -s sec -m tool -t 'timestamp:1700000000 file:tool' >/dev/null
cp tool bound
minisign -S -s sec -m bound -t "$(printf 'tool=%s\tfile=%s' LineA/GoodTool/v1.0 tool)" >/dev/null
cp tool other
minisign -S -s sec -m other -t "$(printf 'tool=%s\tfile=%s' LineA/GoodTool/v0.9 tool)" >/dev/null
cp tool legacy
minisign -S -l -s sec -m legacy >/dev/null 2>&1 || true

n=0
emit() { # mode file...
  local mode="$1"
  shift
  { printf "\\x$(printf %02x "$mode")"; cat "$@"; } >"$out/sample$((n++))"
}
printf '\0' >nul
emit 0 pub
tail -n 1 pub >bare && emit 0 bare
sed 's/$/\r/' pub >pub.crlf && emit 0 pub.crlf
printf '%s' "$(cat pub)" >pub.nonl && emit 0 pub.nonl
sed '2s/^RW/R!/' pub >pub.bad && emit 0 pub.bad
emit 1 tool.minisig
sed 's/$/\r/' tool.minisig >sig.crlf && emit 1 sig.crlf
printf '%s' "$(cat tool.minisig)" >sig.nonl && emit 1 sig.nonl
sed '1d' tool.minisig >sig.nocomment && emit 1 sig.nocomment
sed '3d' tool.minisig >sig.notrusted && emit 1 sig.notrusted
sed '2s/.$/#/' tool.minisig >sig.bad64 && emit 1 sig.bad64
if [[ -s legacy.minisig ]]; then emit 1 legacy.minisig; emit 2 pub nul legacy.minisig nul legacy; fi
emit 2 pub nul tool.minisig nul tool
emit 2 pub nul sig.crlf nul tool
emit 2 pub nul bound.minisig nul bound
emit 2 pub nul other.minisig nul other
tail -n 1 pub | tr -d '\n' >b64 && emit 3 b64
printf 'QQ==' >b64.pad && emit 3 b64.pad
printf 'QR==' >b64.loose && emit 3 b64.loose
