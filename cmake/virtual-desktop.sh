#!/bin/sh
# virtual-desktop.sh <command>...: runs the command on a virtual X display of its own, with a private
# session bus on which the accessibility bus is started on demand. Both end with the command.
#
# The X server picks its display number itself (-displayfd) and takes it with its lock, so desktop
# tests started at once never share a display; choosing a number first and starting the server after
# leaves a window in which two tests pick the same one and one of them talks to the other's server.
set -eu

# A command still running after QD_DESKTOP_HANG_S seconds (240 unless set, below ctest's time-outs) has
# hung: the stacks of its processes are printed and the session is ended, so that the log shows where it
# waits instead of only ctest's time-out.
hang_limit=${QD_DESKTOP_HANG_S:-240}

dir=$(mktemp -d "${TMPDIR:-/tmp}/qd-xvfb.XXXXXX")
xvfb=
watchdog=
cleanup() {
  if [ -n "$watchdog" ]; then
    kill "$watchdog" 2>/dev/null || :
  fi
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || :
    wait "$xvfb" 2>/dev/null || :
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The number is not known before the server starts, so the cookie is filed for any display.
export XAUTHORITY="$dir/Xauthority"
: >"$XAUTHORITY"
printf 'ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 %s\n' "$(mcookie)" | xauth -q nmerge -

# The server writes its number once it accepts connections; a server that fails closes the pipe.
mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp -auth "$XAUTHORITY" -screen 0 1280x800x24 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
number=
read -r number <"$dir/display" || :
if [ -z "$number" ]; then
  echo "virtual-desktop.sh: the X server did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi

# descendants <pid>: the processes below pid, parents first.
descendants() {
  for child in $(ps -o pid= --ppid "$1"); do
    echo "$child"
    descendants "$child"
  done
}

# report_hang <pid>: prints the stacks of the processes below pid and kills them.
report_hang() {
  processes=$(descendants "$1")
  echo "virtual-desktop.sh: the test still runs after $hang_limit s; the stacks of its processes:" >&2
  for pid in $processes; do
    echo "== $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
    if command -v gdb >/dev/null; then
      gdb -p "$pid" -batch -nx -ex 'thread apply all bt' </dev/null 2>&1 | grep -E '^(Thread|#)' >&2 || :
    fi
  done
  kill -KILL "$1" $processes 2>/dev/null || :
}

# watch <pid>: reports pid's session as hung once the limit has passed; ends quietly on SIGTERM. The timer
# holds none of the test's output open, which would keep ctest waiting for its end.
watch() {
  sleep "$hang_limit" </dev/null >/dev/null 2>&1 &
  timer=$!
  trap 'kill "$timer" 2>/dev/null; exit 0' TERM
  if wait "$timer"; then
    report_hang "$1"
  fi
}

DISPLAY=":$number" dbus-run-session -- "$@" &
session=$!
watch "$session" &
watchdog=$!
status=0
wait "$session" || status=$?
exit "$status"
