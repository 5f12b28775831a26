#!/usr/bin/env bash
# Catalogue files shaped like the demo catalogue and the catalogue tests:
# lines and tools, gaps in the numbering, missing sections, "Fail" values,
# names that leave their folders, long values, CR LF lines.
set -euo pipefail
out="$1"
tool() { # name version exe
  printf '[%s]\nVaveradad_Description=https://example.test/pic/desc-%s.png\n' "$1" "$1"
  printf 'Vaveradad_Version=%s\nVaveradad_URL=https://example.test/zip/%s.zip\n' "$2" "$1"
  printf 'Vaveradad_Image=https://example.test/pic/%s.png\nVaveradad_ExeName=%s\n' "$1" "$3"
}
{
  printf '[Vaveradad_ToolsLine]\nVersion=2026.12\nLine01=Motor Drives\nLine02=Sensors\n'
  printf '[Motor Drives]\nTools01=Tuner\nTools02=Logger\nTools03=Unsigned\n[Sensors]\nTools01=Scope\n'
  tool Tuner 1.4.2 bin/Tuner.sh
  tool Logger 0.9 bin/Logger.sh
  tool Unsigned 1.0 bin/Unsigned.sh
  tool Scope 3.1 'bin\scope.exe'
} >"$out/demo"
sed 's/$/\r/' "$out/demo" >"$out/demo-crlf"
printf '[Vaveradad_ToolsLine]\nVersion=1\n' >"$out/no-lines"
printf '[Vaveradad_ToolsLine]\nLine01=Drives\n' >"$out/no-version"
printf '[Vaveradad_ToolsLine]\nVersion=Fail\nLine01=Drives\n' >"$out/version-fail"
{
  printf '[Vaveradad_ToolsLine]\nVersion=1\nLine01=A\nLine02=B\nLine04=D\n'
  printf '[A]\nTools01=x\nTools03=z\n[B]\nTools01=fail\nTools02=Fail\n'
  tool x 2.0 '..\other.exe'
  tool fail '' w.exe
} >"$out/gaps"
{
  printf '[Vaveradad_ToolsLine]\nVersion=1\nLine01=..\nLine02=Alpha/Beta\nLine03=C:\n'
  printf '[..]\nTools01=t\n[Alpha/Beta]\nTools01=t\n[C:]\nTools01=..\n'
  tool t '1 (New)' /etc/passwd
  tool .. 1 'C:\x.exe'
} >"$out/unsafe"
{
  printf '[Vaveradad_ToolsLine]\nVersion=%0300d\nLine01=A\nLine02=A\n[A]\nTools01=T\nTools02=T\n' 7
  tool T "$(printf '%0300d' 1)" 'a/./b/../c.exe'
} >"$out/long-and-repeated"
{
  printf '[Vaveradad_ToolsLine]\nVersion=9\n'
  for n in $(seq -w 1 99); do printf 'Line%s=L%s\n' "$n" "$n"; done
  printf '[L01]\n'
  for n in $(seq -w 1 99); do printf 'Tools%s=T%s\n' "$n" "$n"; done
} >"$out/full"
