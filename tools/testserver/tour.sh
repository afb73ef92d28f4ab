#!/usr/bin/env bash
# tour.sh <build dir> [client folder [work folder]]: the client of the build against the test server's tour
# (TourScenario.h) on the demo data (or a copy of it that tools/testserver/faults.py changed), off screen, then
# tour_check.py on what it left: every step passed with its screenshot and complete in the server's record, no error
# line, no sanitizer report. The work folder (build/tour by default) is made anew. Run by `./build.sh tour` (release),
# by CI (the sanitizer build) and by `./build.sh faults`.
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
client=${2:-$build/demo/client}
work=${3:-$root/build/tour}
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -d "$client" ] || { echo "tour: $client is missing (target demo_data)"; exit 1; }
cp -R "$client" "$work/client"
# The client writes beside each screenshot which pass drew each pixel and what the frame holds in view, for the walk
# check.
export VESK_SCREENSHOT_PASSES=1 VESK_SCREENSHOT_SCENE=1
# The minimap's disc is judged against the build's own map pictures, the loose files its packs were made from (a
# fault changes only the client's copy).
export VESK_DEMO_STAGE=${VESK_DEMO_STAGE:-$build/demo/stage}
# The checks decode the shots with the build's program (tools/jpegblocks), where it was built.
export VESK_JPEG_BLOCKS=${VESK_JPEG_BLOCKS:-$build/tools/jpegblocks}
# Without a sound card the audio library's output backend only reports that it has none: mix into the null device.
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSOFT_DRIVERS=null
fi
record=$work/server-record.txt
ports=$work/server-ports.txt
"$build/tools/testserver" --tour --port-file "$ports" --record "$record" --seconds 300 >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -s "$ports" ] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
if ! read -r account_port game_port mark_port <"$ports"; then
  cat "$work/server.log"
  echo "tour: the test server did not start"
  exit 1
fi
client_status=0
# Off screen whatever the desktop: the frame bound only ends a tour that hangs.
(cd "$work/client" && exec env -u DISPLAY -u WAYLAND_DISPLAY "$build/app/vesk" \
  --tour "$account_port" "$game_port" "$mark_port" --frames 20000) >"$work/client.log" 2>&1 || client_status=$?
# A client that failed early never comes back to the server: stop it rather than wait for its time limit.
((client_status == 0)) || kill "$server" 2>/dev/null || true
server_status=0
wait "$server" || server_status=$?

echo "screenshots: $work/client/screenshot/"
echo "record: $record"
echo "logs: $work/client.log, $work/server.log, $work/client/syserr.txt"
failed=0
((client_status == 0)) || { echo "tour: the client exited with $client_status"; failed=1; }
((server_status == 0)) || { tail -3 "$work/server.log"; echo "tour: the server exited with $server_status"; failed=1; }
python3 "$root/tools/testserver/tour_check.py" "$work/client" "$work/client.log" "$record" 800 600 || failed=1
((failed == 0)) || { echo "tour: FAILED"; exit 1; }
echo "tour: passed ($(grep -c '^demo: tour: step .* passed$' "$work/client.log") steps)"
