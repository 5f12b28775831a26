#!/usr/bin/env bash
# emulated-target.sh [PORT]: an nRF51822 to program without hardware. Starts
# QEMU's micro:bit machine with its GDB server on 127.0.0.1:PORT (3333 when
# not given) and its UART on this terminal, prints the adapter setting that
# points FlashQuill and flashquill-cli at it, and stops QEMU when this script
# ends (Ctrl+C).
#
# The machine waits halted until it is programmed: its flash starts blank,
# and a blank Cortex-M0 locks up as soon as it runs. Update Target resets it
# with the monitor command system_reset, after which the new code runs and
# prints on the UART here.
set -euo pipefail

port="${1:-3333}"
if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "usage: $0 [PORT]   (PORT 1..65535, default 3333)" >&2
  exit 2
fi
qemu="$(command -v qemu-system-arm || true)"
if [[ -z "$qemu" ]]; then
  echo "qemu-system-arm is not installed; run scripts/setup.sh or" >&2
  echo "  sudo apt-get install qemu-system-arm" >&2
  exit 1
fi

# The UART takes this terminal's input too, so QEMU keeps standard input
# even though it runs in the background of this script.
"$qemu" -M microbit -S -display none -monitor none -serial stdio \
  -gdb "tcp:127.0.0.1:$port" 0<&0 &
qemu_pid=$!
stop() {
  trap - EXIT INT TERM HUP
  if kill -0 "$qemu_pid" 2>/dev/null; then
    kill "$qemu_pid" 2>/dev/null || true
    wait "$qemu_pid" 2>/dev/null || true
  fi
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

sleep 0.5
if ! kill -0 "$qemu_pid" 2>/dev/null; then
  wait "$qemu_pid" || true
  echo "QEMU did not start; is port $port in use?" >&2
  exit 1
fi

cat <<TEXT
QEMU's nRF51 (micro:bit) waits for a GDB client on 127.0.0.1:$port.
Pick the part nRF51822-256K (series "Cortex-M0 (other makers)"), then either

  flashquill-cli program --adapter gdb:127.0.0.1:$port --part nRF51822-256K FILE.bin

or choose Adapter… > GDB server 127.0.0.1:$port in FlashQuill's window menu.
The settings file (\$VANTIC_INI, else \$XDG_CONFIG_HOME/vantic/vantic.ini) then
holds the first two lines below; the reset command is optional (without it
the new code starts from its vector table):

  [vantic]
  backend = gdb
  gdb.address = 127.0.0.1:$port
  gdb.reset = system_reset

The UART's output follows below. Ctrl+C stops QEMU.
------------------------------------------------------------------------
TEXT
wait "$qemu_pid"
