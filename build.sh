#!/usr/bin/env bash
# ./build.sh test | run | play | tour [checked] | faults [fault...] | soak [minutes] [seed] | bench | fuzz [seconds | ci] |
# cost
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

packages=(
  cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev lld-14
  libcrypto++-dev liblzo2-dev libjpeg62-turbo-dev libdevil-dev libboost-dev
  python3 python3-dev libpython3-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libopenal-dev libmpg123-dev
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xdotool x11-utils libx11-dev openbox
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libwebkit2gtk-4.1-dev
)

# Another program may hold the package system's lock for a while (a desktop's automatic updates): apt is run once it
# is free, waiting this many seconds at most.
apt_lock_seconds=${VESK_APT_LOCK_SECONDS:-300}
package_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# The first package lock a process holds, as "<path> (process <pid> <name>)"; nothing when none is held. apt and dpkg
# take them as POSIX record locks, which /proc/locks lists by inode.
held_package_lock() {
  local lock inode pid
  for lock in "${package_locks[@]}"; do
    inode=$(stat -c %i "$lock" 2>/dev/null) || continue
    pid=$(awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' \
      /proc/locks 2>/dev/null) || true
    if [ -n "$pid" ]; then
      echo "$lock (process $pid $(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
      return
    fi
  done
}

# apt-get with the given arguments once no package lock is held, saying that it waits; a lock still held at the end
# is named. apt's own timeout covers a lock taken in between (it waits for the dpkg lock only, silently).
run_apt() {
  local sudo="" holder status=0 end=$((SECONDS + apt_lock_seconds))
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  holder=$(held_package_lock)
  if [ -n "$holder" ]; then
    echo "waiting for the package lock, at most $apt_lock_seconds s: $holder holds it"
    while [ -n "$holder" ] && ((SECONDS < end)); do
      sleep 2
      holder=$(held_package_lock)
    done
    if [ -n "$holder" ]; then
      echo "the package lock is still held after $apt_lock_seconds s: $holder; run this again once it is done" >&2
      exit 1
    fi
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=$((end > SECONDS ? end - SECONDS : 1)) "$@" ||
    status=$?
  if ((status != 0)); then
    holder=$(held_package_lock)
    echo "apt-get $1 failed with status $status${holder:+; the package lock is held: $holder}" >&2
    exit "$status"
  fi
}

install_packages() {
  local missing=() installed
  # One query for them all: one per package takes seconds on a busy machine, before every run and play.
  installed=" $(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null |
    awk '$1 == "installed" { printf "%s ", $2 }' || true) "
  for p in "${packages[@]}"; do
    [[ "$installed" == *" $p "* ]] || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    run_apt update -qq
    run_apt install -y -qq "${missing[@]}"
  fi
}

jobs=${JOBS:-$(nproc)}
# Let worktrees of one repository share compiled objects.
export CCACHE_BASEDIR=$root
# ccache pays off only where its cache outlives the run: VESK_CCACHE=1 installs and uses it, 0 never uses it, and by
# default it is used when installed with a cache already on this machine. CI builds the same without it.
ccache_dir=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}
case "${VESK_CCACHE:-auto}" in
1) packages+=(ccache) use_ccache=ON ;;
0) use_ccache=OFF ;;
*) if command -v ccache >/dev/null && [ -d "$ccache_dir" ]; then use_ccache=ON; else use_ccache=OFF; fi ;;
esac
# The machine's PATH may put another Python first; the build uses Debian's.
export PATH=/usr/bin:$PATH

# Every build stops at a compiler warning (VESK_WERROR=0 to build on while fixing them).
werror=ON
[ "${VESK_WERROR:-1}" != 0 ] || werror=OFF
configure() { # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DVESK_CCACHE=$use_ccache -DVESK_WERROR=$werror "$@" >/dev/null
}

# Tests and fuzz targets share one clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's
# coverage hooks, so CI compiles the tree once.
checked_flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only"
  -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DVESK_FUZZ=ON
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
configure_checked() {
  configure build/check "${checked_flags[@]}"
}

# Dynamic thread-local blocks are not followed: the leak checker of this compiler faults on those of a library
# unloaded before exit (the software rasteriser, loaded with the first OpenGL device and unloaded after the last).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/ubsan.supp

# CI's fuzz phase runs every target, these seconds in all (at least 2 each), so it stays cheap as targets are added.
ci_fuzz_seconds=200

fuzz_targets() { # build dir, seconds per target | ci
  local dir=$1 seconds=$2 target name corpus
  shopt -s nullglob
  local targets=()
  for target in "$dir"/fuzz/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
  done
  if [ "$seconds" = ci ] && ((${#targets[@]})); then
    seconds=$((ci_fuzz_seconds / ${#targets[@]}))
    ((seconds >= 2)) || seconds=2
  fi
  for target in "${targets[@]}"; do
    name=${target##*/fuzz_}
    corpus=$dir/corpus/$name
    mkdir -p "$corpus"
    local seeds=()
    [ -d fuzz/corpus/$name ] && seeds=(fuzz/corpus/$name)
    echo "fuzz $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"$dir/$name.log" ||
      { tail -50 "$dir/$name.log"; echo "fuzz $name failed"; return 1; }
  done
}

# Configures a build folder only when it was never configured or a value given here differs from the one its cache
# holds (another command may have configured it since, with values of its own); a CMakeLists.txt or a file it read
# that changed makes ninja run cmake again by itself, as every build does. Says why it configures: it takes a while.
configure_when_changed() { # dir, extra cmake args...
  local dir=$1 arg name value reason=
  local cache=$dir/CMakeCache.txt
  if [ ! -f "$dir/build.ninja" ] || [ ! -f "$cache" ]; then
    reason="it was never configured"
  elif [ "$cache" -nt "$dir/build.ninja" ]; then
    reason="its last configure did not finish"
  else
    for arg in -DCMAKE_GENERATOR=Ninja -DVESK_CCACHE=$use_ccache -DVESK_WERROR=$werror "${@:2}"; do
      name=${arg#-D}
      name=${name%%=*}
      value=${arg#*=}
      if ! grep -qxF -e "$name:BOOL=$value" -e "$name:STRING=$value" -e "$name:PATH=$value" \
        -e "$name:FILEPATH=$value" -e "$name:INTERNAL=$value" -e "$name:UNINITIALIZED=$value" "$cache"; then
        reason="$name changed to $value"
        break
      fi
    done
  fi
  if [ -n "$reason" ]; then
    echo "configuring $dir ($reason)"
    configure "$@"
  fi
}

# The demo's client folder, built and copied to build/run/ (the demo_data target, tools/demodata, makes it from the
# descriptions); sets work. The person's own settings (tesra2.cfg) are kept aside in person_cfg, empty when none.
demo_prepare() {
  install_packages
  configure_when_changed build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF \
    -DVESK_DEMO_DATA="$(cd "${VESK_DATA:-data/demo}" && pwd)"
  echo "building the client and the demo's data in build/release"
  cmake --build build/release -j "$jobs"
  work=$root/build/run
  echo "laying out the demo's client folder in build/run"
  # A file still aside from a run that was stopped is the person's as well.
  person_cfg=$root/build/tesra2.cfg.kept
  [ ! -f "$work/tesra2.cfg" ] || mv -f "$work/tesra2.cfg" "$person_cfg"
  # So are the files the client could not read and kept aside (tesra2.cfg.bad, a later one tesra2.cfg.bad.2 and on):
  # they stay where the client said they are.
  local bad_cfgs=$root/build/tesra2.cfg.bad.kept.d bad
  mkdir -p "$bad_cfgs"
  for bad in "$work"/tesra2.cfg.bad "$work"/tesra2.cfg.bad.[0-9]*; do
    [ ! -f "$bad" ] || mv -f "$bad" "$bad_cfgs/"
  done
  rm -rf "$work"
  cp -R build/release/demo/client "$work"
  for bad in "$bad_cfgs"/*; do
    [ ! -f "$bad" ] || mv -f "$bad" "$work/"
  done
  rmdir "$bad_cfgs"
  [ -f "$person_cfg" ] || person_cfg=
}

# Puts the person's settings back in build/run/; without them, none stays there (the client writes its own as it
# ends, which a later play would take for the person's).
restore_person_cfg() {
  if [ -n "${person_cfg:-}" ]; then
    mv -f "$person_cfg" "$work/tesra2.cfg"
  else
    rm -f "$work/tesra2.cfg"
  fi
}

# One visit: the demo's server on 127.0.0.1 (ports of its own choosing, written to a file) and the client in
# build/run/ with the given arguments. With "wait" the server ends when the client has been in the game and gone, or
# after the given seconds, and is waited for and judged; with "stop" (a person's play, no seconds) it serves on after
# the client has gone, so a login after a lost connection is answered, and is stopped once the client has ended.
# Fails when the client (or a judged server) fails; sets record.
# The build whose client and server a visit runs: the release build unless visit_build names another.
demo_visit() { # server seconds (wait) or -, wait | stop, client arguments...
  local seconds=$1 policy=$2
  shift 2
  record=$work/server-record.txt
  local ports=$work/server-ports.txt lifetime=(--seconds "$seconds")
  [ "$policy" = wait ] || lifetime=(--stay)
  "$visit_build/tools/testserver" --demo --sequence "${lifetime[@]}" --port-file "$ports" --record "$record" \
    >"$work/server.log" 2>&1 &
  local server=$!
  for _ in $(seq 100); do
    [ -s "$ports" ] || ! kill -0 "$server" 2>/dev/null && break
    sleep 0.1
  done
  local account_port game_port
  if ! read -r account_port game_port <"$ports"; then
    cat "$work/server.log"
    echo "the demo server did not start"
    exit 1
  fi
  local client_status=0
  # Without a sound card the audio library's output backend only reports that it has none, into the log: mix into
  # the null device instead.
  # A person's own choice of output stands.
  if [ -z "${ALSOFT_DRIVERS:-}" ] && ! grep -qs '^ *[0-9]' /proc/asound/cards; then
    export ALSOFT_DRIVERS=null
  fi
  echo "starting the client in ${work#"$root"/}"
  (cd "$work" && "$visit_build/app/vesk" "$@" --account-port "$account_port" --game-port "$game_port") ||
    client_status=$?
  # A client that failed early never comes back to the server: stop it rather than wait for its time limit.
  if ((client_status != 0)) || [ "$policy" = stop ]; then
    kill "$server" 2>/dev/null || true
  fi
  local server_status=0
  wait "$server" || server_status=$?
  [ "$policy" = wait ] || server_status=0
  echo "log: $work/syserr.txt"
  # What the server saw is for the scripted visit's judgement; a person's play has no use for it.
  if [ "$policy" = wait ]; then echo "server record: $record"; fi
  shopt -s nullglob
  local shots=("$work"/screenshot/*.jpg)
  if ((${#shots[@]})); then
    echo "screenshot: ${shots[*]}"
  elif [ "$policy" = wait ]; then
    # The scripted visit always takes one; a person playing takes none.
    echo "screenshot: none taken"
  fi
  # The client told its reason on the terminal itself (the log's copy of it would say it twice): the log's path
  # above leads to the rest.
  if ((client_status != 0)); then
    echo "the client ended with $client_status"
    exit 1
  fi
  ((server_status == 0)) || { cat "$work/server.log"; echo "the demo server ended with $server_status"; exit 1; }
  [ "$policy" = wait ] || echo "the demo ended normally"
}

visit_build=$root/build/release
cmd=${1:-}
case "$cmd" in
test)
  install_packages
  configure_checked
  cmake --build build/check -j "$jobs"
  ctest --test-dir build/check --output-on-failure -j "$jobs" --timeout 300
  ;;
run)
  demo_prepare
  # The scripted visit is judged at the demo's own size: a person's settings stand aside until it ends.
  trap restore_person_cfg EXIT
  args=("${@:2}")
  # Without a display the client draws off screen; the frame count is only a bound there: the demo ends by itself.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]} " != *" --frames "* ]]; then
    args+=(--frames 3000)
  fi
  # The client writes what its sound output mixed there at its end, once its sounds have played out: the demo's
  # check reads it. A person's play leaves it unset, so their window closes as soon as they leave.
  export VESK_MIXED_SOUNDS=$work/mixed-sounds.txt
  # The client writes beside the screenshot which pass drew each pixel and what the frame held in view, for the demo
  # check.
  export VESK_SCREENSHOT_PASSES=1 VESK_SCREENSHOT_SCENE=1
  # The minimap's disc is judged against the map pictures the build's packs were made from.
  export VESK_DEMO_STAGE=${VESK_DEMO_STAGE:-$visit_build/demo/stage}
  # The check decodes the shots with the build's program (tools/jpegblocks).
  export VESK_JPEG_BLOCKS=${VESK_JPEG_BLOCKS:-$visit_build/tools/jpegblocks}
  demo_visit 120 wait "${args[@]}"
  python3 tools/testserver/demo_check.py "$work" "$record" 800 600
  ;;
play)
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "./build.sh play needs a display (DISPLAY or WAYLAND_DISPLAY)" >&2
    exit 2
  fi
  demo_prepare
  # A person's own settings stay; a first game opens in a window of the demo's size.
  if [ -n "$person_cfg" ]; then
    restore_person_cfg
  else
    printf 'WIDTH\t\t\t\t\t\t800\nHEIGHT\t\t\t\t\t\t600\nWINDOWED\t\t\t\t1\n' >"$work/tesra2.cfg"
  fi
  # A person takes their time: the server serves them until the client ends, however long they play.
  demo_visit - stop --window --play "${@:2}"
  ;;
tour)
  # Every feature of the game phase once (tools/testserver/tour.sh), off screen: the release client, or with
  # "checked" the sanitizer build's, as CI runs it.
  install_packages
  if [ "${2:-}" = checked ]; then
    dir=build/check
    configure_checked
  else
    dir=build/release
    configure build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF \
      -DVESK_DEMO_DATA="$(cd "${VESK_DATA:-data/demo}" && pwd)"
  fi
  cmake --build "$dir" -j "$jobs" --target vesk testserver demo_data jpegblocks
  tools/testserver/tour.sh "$dir"
  ;;
faults)
  # The picture checks proven on the client's own faults (tools/testserver/faults.py): the tour and the demo's
  # scripted visit on the demo data as built, then on copies of it each with one fault, the table's or those given
  # ('paint <picture> <RRGGBBAA>', 'set <setting> <value>'); the release client, or with "checked" the sanitizer
  # build's; with --tour the tour alone.
  install_packages
  args=("${@:2}")
  if [ "${2:-}" = checked ]; then
    dir=build/check
    configure_checked
    args=("${@:3}")
  else
    dir=build/release
    configure build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF \
      -DVESK_DEMO_DATA="$(cd "${VESK_DATA:-data/demo}" && pwd)"
  fi
  cmake --build "$dir" -j "$jobs" --target vesk testserver demo_data packmaker jpegblocks
  python3 tools/testserver/faults.py "$dir" "${args[@]}"
  ;;
demo-visit) # client folder, build dir: the scripted visit in that folder (a copy of the demo's), judged by demo_check.py
  work=$(cd "$2" && pwd)
  visit_build=$(cd "$3" && pwd)
  export VESK_MIXED_SOUNDS=$work/mixed-sounds.txt
  export VESK_SCREENSHOT_PASSES=1 VESK_SCREENSHOT_SCENE=1
  export VESK_DEMO_STAGE=${VESK_DEMO_STAGE:-$visit_build/demo/stage}
  export VESK_JPEG_BLOCKS=${VESK_JPEG_BLOCKS:-$visit_build/tools/jpegblocks}
  args=()
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || args+=(--frames 3000)
  demo_visit 120 wait "${args[@]}"
  python3 tools/testserver/demo_check.py "$work" "$record" 800 600
  ;;
soak)
  # The checked client against the test server's soak on the demo data: 30 minutes and a drawn seed by default.
  install_packages
  configure_checked
  cmake --build build/check -j "$jobs" --target vesk testserver modelmaker itemproto mobproto packmaker
  # The demo's client folder, where the build has a target for it.
  cmake --build build/check -j "$jobs" --target demo_data >/dev/null 2>&1 || true
  tools/testserver/soak.sh build/check "${@:2}"
  ;;
bench)
  install_packages
  configure build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON
  cmake --build build/release -j "$jobs" --target vesk_bench
  build/release/bench/vesk_bench "${@:2}"
  ;;
fuzz)
  install_packages
  configure_checked
  cmake --build build/check -j "$jobs" --target fuzz_all
  fuzz_targets build/check "${2:-30}"
  ;;
fuzz-targets) # build dir, seconds | ci
  fuzz_targets "$2" "$3"
  ;;
cost)
  # What .ci/run does, on a build folder of its own without ccache, each phase under /usr/bin/time.
  install_packages
  export CCACHE_DISABLE=1
  dir=build/cost
  rm -rf "$dir"
  mkdir -p "$dir"
  times=$root/$dir/phases.txt
  phase() { # name, command...
    local name=$1
    shift
    /usr/bin/time -a -o "$times" -f "$name %U %S %e" "$@"
  }
  phase configure cmake -S . -B "$dir" -G Ninja -DVESK_CCACHE=OFF -DVESK_WERROR=$werror "${checked_flags[@]}" \
    -DVESK_COMPILE_TIMES="$root/$dir/compiles.txt" -DVESK_TEST_TIMES="$root/$dir/tests.txt" >/dev/null
  phase build cmake --build "$dir" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -30 "$dir/build.log"; exit 1; }
  status=0
  phase tests ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 >"$dir/tests.log" 2>&1 || status=1
  phase fuzz "$0" fuzz-targets "$dir" ci >"$dir/fuzz.log" 2>&1 || status=1
  phase soak tools/testserver/soak.sh "$dir" 2 59 >"$dir/soak.log" 2>&1 || status=1
  phase tour python3 tools/testserver/faults.py "$dir" --tour 'paint tree/leaves.dds ffffffff' >"$dir/tour.log" 2>&1 ||
    status=1
  # The first ten lines, reading to the end: a head that stops early would fail the pipe (pipefail) on a good run.
  top10() { awk 'NR <= 10'; }
  echo "CPU seconds (user + system, children included) with JOBS=$jobs:"
  awk '{cpu = $2 + $3; sum += cpu; printf "  %-10s %8.1f  (wall %.1f)\n", $1, cpu, $4} END {
    printf "  %-10s %8.1f  = %.1f minutes on 2 cores\n", "total", sum, sum / 120 }' "$times"
  echo "Most expensive test processes (CPU seconds):"
  awk '!/^Command/ {printf "  %8.1f  %s\n", $2 + $3, $1}' "$dir/tests.txt" | sort -rn | top10
  echo "Most expensive compiles (CPU seconds):"
  awk '!/^Command/ {for (i = 3; i < NF; i++) if ($i == "-o") out = $(i + 1); printf "  %8.1f  %s\n", $1 + $2, out}' \
    "$dir/compiles.txt" | sort -rn | top10
  ((status == 0)) || {
    echo "tests, fuzz, soak or tour failed: see $dir/tests.log, $dir/fuzz.log, $dir/soak.log and $dir/tour.log"
    exit 1
  }
  ;;
*)
  echo "usage: ./build.sh test | run | play | tour [checked] | faults [fault...] | soak [minutes] [seed] | bench |" \
    "fuzz [seconds | ci] | cost" >&2
  exit 2
  ;;
esac
