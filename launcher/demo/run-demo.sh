#!/usr/bin/env bash
# ToolHarbor demo: builds a sample catalogue with pictures and tool archives
# signed for their tool and version, serves it over HTTPS on 127.0.0.1 with a
# throw-away CA, and starts ToolHarbor on it (under Xvfb when there is no
# display).
#
#   launcher/demo/run-demo.sh          the window
#   launcher/demo/run-demo.sh --cli    --list, --install and --run instead
#
# Environment: BUILD_DIR holds bin/toolharbor (default: build/normal, set up
# and built by scripts/build.sh when missing). KEEP=1 keeps the scratch
# folder. DEMO_SECONDS limits how long the window stays up under Xvfb
# (default 30).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build/normal}
mode=${1:-window}

bash "$root/scripts/setup.sh"
for tool in openssl minisign zip python3; do
  command -v "$tool" >/dev/null || { echo "run-demo: $tool is needed" >&2; exit 1; }
done

if [[ ! -x $build/bin/toolharbor ]]; then
  if [[ -n ${BUILD_DIR:-} ]]; then
    echo "run-demo: no toolharbor in $build" >&2
    exit 1
  fi
  bash "$root/scripts/build.sh" normal
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/toolharbor-demo-XXXXXX")
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [[ ${KEEP:-0} == 1 ]]; then echo "run-demo: kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

www=$work/www
app=$work/app
pki=$work/pki
mkdir -p "$www/files/Download/Tools" "$www/pic" "$www/zip" "$app" "$pki" "$work/src"

echo "run-demo: throw-away CA and server certificate for 127.0.0.1"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=ToolHarbor demo CA" \
  -keyout "$pki/ca.key" -out "$pki/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
  -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
  >"$pki/server.ext"
openssl x509 -req -in "$pki/server.csr" -CA "$pki/ca.pem" -CAkey "$pki/ca.key" \
  -CAcreateserial -days 1 -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null

echo "run-demo: publisher key pair"
minisign -G -W -f -p "$pki/publisher.pub" -s "$pki/publisher.key" >/dev/null
trusted_key=$(tail -n 1 "$pki/publisher.pub")

# line|tool|version
tools=(
  "Motor Drives|Tuner|1.2"
  "Motor Drives|Logger|2.0"
  "Motor Drives|Unsigned|0.9"
  "Sensors|Scope|3.1"
)
runs=$work/tool-runs.log

echo "run-demo: signed tool archives"
for entry in "${tools[@]}"; do
  IFS='|' read -r line tool version <<<"$entry"
  top=$(echo "$tool" | tr '[:upper:]' '[:lower:]')-$version
  mkdir -p "$work/src/$top/bin"
  cat >"$work/src/$top/bin/$tool.sh" <<TOOL
#!/bin/sh
echo "\$(date '+%H:%M:%S') $tool $version started in \$(pwd)" >>"$runs"
TOOL
  chmod 755 "$work/src/$top/bin/$tool.sh"
  echo "$tool $version: a demo tool." >"$work/src/$top/README.txt"
  if [[ $tool != Unsigned ]]; then
    # As a publisher signs: the trusted comment names the line, the tool
    # and the version folder, so the program passes for nothing else.
    minisign -S -s "$pki/publisher.key" -m "$work/src/$top/bin/$tool.sh" \
      -t "$(printf 'tool=%s/%s/%s\tfile=%s' "$line" "$tool" "v$version" "$tool.sh")" >/dev/null
  fi
  (cd "$work/src" && zip -qr "$www/zip/$tool.zip" "$top")
done

echo "run-demo: pictures"
names=()
for entry in "${tools[@]}"; do IFS='|' read -r _ tool _ <<<"$entry"; names+=("$tool"); done
python3 "$here/make-pictures.py" "$www/pic" "${names[@]}"

echo "run-demo: HTTPS server"
python3 "$here/serve-https.py" "$www" "$pki/server.pem" "$pki/server.key" "$work/port" \
  2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.1; done
[[ -s $work/port ]] || { echo "run-demo: the server did not start" >&2; exit 1; }
base=https://127.0.0.1:$(cat "$work/port")

{
  echo "[Vaveradad_ToolsLine]"
  echo "Version=2026.12"
  echo "Line01=Motor Drives"
  echo "Line02=Sensors"
  echo "[Motor Drives]"
  echo "Tools01=Tuner"
  echo "Tools02=Logger"
  echo "Tools03=Unsigned"
  echo "[Sensors]"
  echo "Tools01=Scope"
  for entry in "${tools[@]}"; do
    IFS='|' read -r _ tool version <<<"$entry"
    echo "[$tool]"
    echo "Vaveradad_Description=$base/pic/desc-$tool.png"
    echo "Vaveradad_Version=$version"
    echo "Vaveradad_URL=$base/zip/$tool.zip"
    echo "Vaveradad_Image=$base/pic/$tool.png"
    echo "Vaveradad_ExeName=bin/$tool.sh"
  done
} >"$www/files/Download/Tools/tools_version.ini"

# The launcher keeps its catalogue and Tools folder beside itself.
cp "$build/bin/toolharbor" "$app/"
cp "$build"/bin/*.so* "$app/" 2>/dev/null || true
args=(--catalog-url "$base/files/Download/Tools/tools_version.ini"
      --ca-file "$pki/ca.pem" --trusted-key "$trusted_key")
echo "run-demo: catalogue at $base, launcher in $app"

if [[ $mode == --cli ]]; then
  "$app/toolharbor" "${args[@]}" --list
  "$app/toolharbor" "${args[@]}" --install "Motor Drives/Tuner"
  "$app/toolharbor" "${args[@]}" --run "Motor Drives/Tuner/v1.2"
  echo "run-demo: the unsigned tool is refused, then installed on request"
  "$app/toolharbor" "${args[@]}" --install "Motor Drives/Unsigned" || true
  "$app/toolharbor" "${args[@]}" --install "Motor Drives/Unsigned" --allow-unsigned
  "$app/toolharbor" "${args[@]}" --list
  sleep 1
  echo "run-demo: tool runs:"; cat "$runs" 2>/dev/null || echo "(none)"
  exit 0
fi

if [[ -n ${DISPLAY:-} ]]; then
  "$app/toolharbor" "${args[@]}" || true
else
  command -v xvfb-run >/dev/null || { echo "run-demo: no display and no xvfb-run" >&2; exit 1; }
  echo "run-demo: no display; the window runs under Xvfb for ${DEMO_SECONDS:-30} s"
  timeout "${DEMO_SECONDS:-30}" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$app/toolharbor" "${args[@]}" || true
fi
echo "run-demo: tool runs:"; cat "$runs" 2>/dev/null || echo "(none)"
