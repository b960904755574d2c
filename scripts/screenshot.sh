#!/usr/bin/env bash
# Builds kin, makes a small tree, runs a search in the window under Xvfb and
# writes docs/screenshot.png.
#   scripts/screenshot.sh [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
out=$top/docs/screenshot.png

for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing" >&2; exit 1; }
done

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kin >/dev/null

work=$(mktemp -d /tmp/kin.XXXX)
xvfb_pid=
kin_pid=
cleanup() {
    [ -n "$kin_pid" ] && kill "$kin_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Photos and papers, and a backup that holds copies under other folders.
src=$work/Photos
tgt=$work/Backup
mkdir -p "$src/2024/Summer" "$src/2025" "$src/Papers" "$tgt/old/camera" "$tgt/Docs" "$tgt/2025 copy"
make_file() { head -c "$2" /dev/zero | tr '\0' 'k' > "$1"; touch -d "$3" "$1"; }
make_file "$src/2024/Summer/beach.jpg" 2315678 "2024-07-14 10:21:05"
make_file "$src/2024/Summer/dunes.jpg" 1843002 "2024-07-15 18:02:44"
make_file "$src/2025/party.png" 734120 "2025-01-01 00:40:12"
make_file "$src/2025/cake.jpg" 912334 "2025-01-01 01:10:00"
make_file "$src/Papers/tax-return.pdf" 98304 "2025-04-30 09:00:00"
make_file "$src/Papers/notes.txt" 1207 "2025-05-02 16:45:31"
make_file "$tgt/old/camera/BEACH.JPG" 2315678 "2024-07-14 10:21:05"
make_file "$tgt/old/camera/beach.jpeg" 2315678 "2024-08-01 12:00:00"
make_file "$tgt/old/camera/dunes.jpg" 1843002 "2024-07-15 18:02:44"
make_file "$tgt/2025 copy/party.png" 734120 "2025-01-01 00:40:12"
make_file "$tgt/Docs/tax-return.pdf" 98304 "2025-04-30 09:00:00"
make_file "$tgt/Docs/notes.md" 310 "2025-06-11 08:15:00"
make_file "$tgt/Docs/readme.txt" 42 "2025-06-11 08:15:00"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1100x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

KIN_SHOT_SOURCE=$src KIN_SHOT_TARGET=$tgt LC_ALL=C.UTF-8 TZ=UTC "$build/app/kin" >/dev/null 2>&1 &
kin_pid=$!

# The summary box (titled "Kin") ends the search; close it and let the
# window repaint.
box=
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Kin$' 2>/dev/null | head -1) && [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || { echo "screenshot.sh: the search did not end" >&2; exit 1; }
# Without a window manager nothing has the keyboard: send the key to the box.
xdotool key --window "$box" Return 2>/dev/null || true
sleep 2

main=$(xdotool search --onlyvisible --name '^Kinfinder$' | head -1)
import -window "$main" "$work/shot.png"
convert "$work/shot.png" -strip -colors 128 "PNG8:$out"
echo "wrote $out ($(stat -c %s "$out") bytes)"
