#!/bin/sh
# virtual-desktop.sh <command>...: runs the command on a virtual X display of its own, with a private
# session bus on which the accessibility bus is started on demand. Both end with the command.
#
# The X server picks its display number itself (-displayfd) and takes it with its lock, so desktop
# tests started at once never share a display; choosing a number first and starting the server after
# leaves a window in which two tests pick the same one and one of them talks to the other's server.
set -eu

dir=$(mktemp -d "${TMPDIR:-/tmp}/qd-xvfb.XXXXXX")
xvfb=
cleanup() {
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

status=0
DISPLAY=":$number" dbus-run-session -- "$@" || status=$?
exit "$status"
