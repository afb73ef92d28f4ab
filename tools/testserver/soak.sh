#!/usr/bin/env bash
# soak.sh <build dir> [minutes] [seed]: the client of the build (AddressSanitizer and UndefinedBehaviorSanitizer)
# against the test server's soak on the demo data, off screen. Checks: no sanitizer report and a clean exit within
# its time and 10 minutes more; the frame count grows at every report and no frame takes 5 s of the client's own time; every disconnect reaches the scripts once and the client logs in again; resident memory after the first minute
# stays within 10 %. Run by `./build.sh soak`.
set -euo pipefail
build=$(cd "$1" && pwd)
minutes=${2:-30}
seed=${3:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=$((minutes * 60))
echo "soak: seed $seed, $minutes min (replay: ./build.sh soak $minutes $seed)"

# VESK_SOAK_DIR: another folder for the run's files (the script's own test).
work=${VESK_SOAK_DIR:-$root/build/soak}
rm -rf "$work"
mkdir -p "$work"
# The client folder: the demo data as the build's demo target lays it out.
[ -d "$build/demo/client" ] || { echo "soak: $build/demo/client is missing (target demo_data)"; exit 1; }
cp -R "$build/demo/client" "$work/client"
# Without a sound card the audio library's output backend only reports that it has none: mix into the null device.
if [ -z "${ALSOFT_DRIVERS:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
  export ALSOFT_DRIVERS=null
fi

# The server runs until the client has ended (then it is asked to stop and prints its summary), at most 10 minutes
# longer. Its log exists before the server starts: the background job opens it on its own time, and the wait for the
# port below reads it at once.
: >"$work/server.log"
"$build/tools/testserver" $((seconds + 600)) --soak "$seed" --sequence >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^testserver: soak seed [0-9]*, game 127\.0\.0\.1:\([0-9]*\),.*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log"; echo "soak: the test server did not start"; exit 1; }

# A small quarantine lets freed memory come back soon, so resident memory settles within the first minute.
(cd "$work/client" &&
  ASAN_OPTIONS=${ASAN_OPTIONS:-}:quarantine_size_mb=16:malloc_context_size=10 \
    exec "$build/app/vesk" --soak "$port" "$seconds") >"$work/client.log" 2>&1 &
client=$!
touch "$work/rss.txt"
# Resident memory each second, with the seconds since the start. A client that has not ended 10 minutes after its
# time waits for something that never comes: it is stopped.
start=$SECONDS
hung=0
while kill -0 "$client" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ {print $2}' /proc/$client/status 2>/dev/null || true)
  [ -n "$rss" ] && echo "$((SECONDS - start)) $rss" >>"$work/rss.txt"
  if ((SECONDS - start > seconds + 600)); then
    hung=1
    kill -KILL "$client" 2>/dev/null || true
    break
  fi
  sleep 1
done
client_status=0
wait "$client" || client_status=$?
# Time for the server to see the last connection end.
sleep 1
kill -TERM "$server" 2>/dev/null || true
server_status=0
wait "$server" || server_status=$?

failed=0
fail() {
  echo "soak: FAILED: $*"
  failed=1
}
((hung == 0)) || fail "the client had not ended $((seconds + 600)) s after its start: stopped"
((client_status == 0)) || fail "the client exited with $client_status"
# The client's standard error is its terminal until it opens syserr.txt, that file from then on: a report (a leak's
# comes as the client ends) may be in either.
reports=("$work/client.log")
[ ! -f "$work/client/syserr.txt" ] || reports+=("$work/client/syserr.txt")
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' \
  "${reports[@]}"; then
  grep -m5 -E 'ERROR: |runtime error:' "${reports[@]}"
  fail "a sanitizer report"
fi
summary=$(grep '^soak: seed' "$work/server.log" || true)
echo "server: ${summary:-no summary}"
[ -n "$summary" ] || fail "the server printed no summary"
((server_status == 0)) || fail "the server saw an unanswered ping or a kept connection (status $server_status)"

# Frames: a report each second of wall time that had a frame, the count growing each time. A busy machine leaves
# seconds without a frame (a frame of the checked client waits long for a core at a high load), so the wall clock
# judges nothing here: a client that stalls by itself shows it in its longest frame in its main thread's own time. The
# first load of the map and its models took up to 1.8 s of it on a busy machine.
frames=$(grep -c '^soak: frames ' "$work/client.log" || true)
if ! grep '^soak: frames ' "$work/client.log" | awk '{ if (NR > 1 && $3 <= last) exit 1; last = $3 }'; then
  fail "the frame count stood still"
fi
((frames > 0 || seconds == 0)) || fail "no frame report"
read -r own wall < <(sed -n 's/^soak: longest frame \([0-9]*\) ms of its own time, \([0-9]*\) ms on the clock$/\1 \2/p' \
  "$work/client.log")
if [ -z "${own:-}" ]; then
  fail "the client did not tell its longest frame"
else
  echo "longest frame: $own ms of the client's own time, $wall ms on the clock"
  ((own < 5000)) || fail "a frame took $own ms of the client's own time"
fi

# Disconnects: each one the server saw reached the scripts once (the last may end with the client), and each was
# followed by a new login into the game.
server_disconnects=$(sed -n 's/.* \([0-9]*\) disconnects .*/\1/p' <<<"$summary")
client_disconnects=$(grep -c '^soak: disconnected ' "$work/client.log" || true)
games=$(grep -c '^soak: in the game ' "$work/client.log" || true)
echo "client: $(grep -c . "$work/rss.txt") s, $frames frame reports, $games times in the game, $client_disconnects disconnects"
server_disconnects=${server_disconnects:-0}
((client_disconnects == server_disconnects || client_disconnects + 1 == server_disconnects)) ||
  fail "the server ended $server_disconnects connections, the scripts heard of $client_disconnects"
((games >= client_disconnects)) || fail "$client_disconnects disconnects but only $games logins into the game"
((client_disconnects >= 1 || minutes < 1)) || fail "no disconnect in $minutes min"
! grep -q '^soak: a disconnect with no connection' "$work/client.log" || fail "a disconnect reached the scripts twice"

# Memory: after the first minute, within 10 % of where it stood then.
if ((seconds > 60)); then
  read -r base peak < <(awk '$1 >= 60 { if (!base) base = $2; if ($2 > peak) peak = $2 } END { print base + 0, peak + 0 }' \
    "$work/rss.txt")
  echo "memory: $((base / 1024)) MiB after the first minute, at most $((peak / 1024)) MiB after"
  ((base > 0 && peak * 10 <= base * 11)) || fail "resident memory grew past 10 % after the first minute"
fi
echo "logs: $work/client.log, $work/server.log, $work/client/syserr.txt"
((failed == 0)) || exit 1
echo "soak: passed (seed $seed)"
