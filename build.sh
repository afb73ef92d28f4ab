#!/usr/bin/env bash
# ./build.sh test | run | bench | fuzz [seconds]
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

packages=(
  cmake ninja-build g++ pkg-config clang-14 libclang-rt-14-dev
  libcrypto++-dev liblzo2-dev libjpeg62-turbo-dev libdevil-dev libboost-dev
  python3 python3-dev libpython3-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-wqy-microhei
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev libopenal-dev libmpg123-dev
  libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

jobs=${JOBS:-$(nproc)}
# Let worktrees of one repository share compiled objects.
export CCACHE_BASEDIR=$root
# The machine's PATH may put another Python first; the build uses Debian's.
export PATH=/usr/bin:$PATH

configure() { # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# Tests and fuzz targets share one clang build with AddressSanitizer, UndefinedBehaviorSanitizer and the fuzzer's
# coverage hooks, so CI compiles the tree once.
configure_checked() {
  configure build/check -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DVESK_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmd=${1:-}
case "$cmd" in
test)
  install_packages
  configure_checked
  cmake --build build/check -j "$jobs"
  ctest --test-dir build/check --output-on-failure -j "$jobs" --timeout 300
  ;;
run)
  install_packages
  configure build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF
  cmake --build build/release -j "$jobs"
  # A client folder under build/: the data's plain files, then each folder of packs/ packed into pack/<name>.
  data=$(cd "${VESK_DATA:-data/demo}" && pwd)
  work=$root/build/run
  rm -rf "$work"
  mkdir -p "$work/pack"
  cp -R "$data/client/." "$work/"
  printf 'all 1\n' >"$work/pack/.list"
  # The packs' folders, plus a model file for each description under models/<pack>/ (modelmaker).
  stage=$root/build/run-packs
  rm -rf "$stage"
  cp -R "$data/packs" "$stage"
  if [ -d "$data/models" ]; then
    while IFS= read -r -d '' description; do
      relative=${description#"$data/models/"}
      model=$stage/${relative%.txt}.gr2
      mkdir -p "$(dirname "$model")"
      build/release/tools/modelmaker "$description" "$model"
    done < <(find "$data/models" -name '*.txt' -print0)
  fi
  for src in "$stage"/*/; do
    build/release/tools/packmaker "$work/pack/.list" "$src" "$work/pack/$(basename "$src")"
  done
  rm "$work/pack/.list"
  args=("${@:2}")
  # Without a display the client draws off screen; it then stops by itself after a few seconds of frames.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [[ " ${args[*]} " != *" --frames "* ]]; then
    args+=(--frames 180)
  fi
  (cd "$work" && "$root/build/release/app/vesk" "${args[@]}")
  echo "log: $work/syserr.txt"
  shopt -s nullglob
  shots=("$work"/screenshot/*.jpg)
  if ((${#shots[@]})); then
    echo "screenshot: ${shots[*]}"
  else
    echo "screenshot: none taken"
  fi
  ;;
bench)
  install_packages
  configure build/release -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON
  cmake --build build/release -j "$jobs" --target vesk_bench
  build/release/bench/vesk_bench "${@:2}"
  ;;
fuzz)
  install_packages
  seconds=${2:-30}
  configure_checked
  cmake --build build/check -j "$jobs" --target fuzz_all
  shopt -s nullglob
  for target in build/check/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=${target##*/fuzz_}
    corpus=build/check/corpus/$name
    mkdir -p "$corpus"
    seeds=()
    [ -d fuzz/corpus/$name ] && seeds=(fuzz/corpus/$name)
    echo "fuzz $name for ${seconds}s"
    "$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" "${seeds[@]}" 2>"build/check/$name.log" ||
      { tail -50 "build/check/$name.log"; echo "fuzz $name failed"; exit 1; }
  done
  ;;
*)
  echo "usage: ./build.sh test | run | bench | fuzz [seconds]" >&2
  exit 2
  ;;
esac
