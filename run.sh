#!/usr/bin/env bash
# Set-up and entry point for a fresh Debian machine.
#   bash run.sh agent [HOST [PORT [TEAM]]]  install, build and start a team of eleven
#                                           agents (start-team.sh; defaults 127.0.0.1 3100 Veltrunes)
#   bash run.sh test                        install, build and run the whole test suite
#   bash run.sh fuzz                        build the libFuzzer targets with clang and smoke-run each
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make flex bison libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev python3)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  $SUDO apt-get install -y "${missing[@]}"
fi

build=${BUILD_DIR:-build}
jobs=$(nproc)

if [ "${1:-}" = fuzz ]; then
  # The fuzz targets: a clang build of their own, then a short run of each.
  if ! dpkg -s clang >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    $SUDO apt-get install -y clang
  fi
  fuzz_build=${FUZZ_BUILD_DIR:-build-fuzz}
  cmake -S . -B "$fuzz_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER=clang -DVELTRUNES_FUZZ=ON -DVELTRUNES_BUILD_TESTS=OFF -DVELTRUNES_BUILD_BENCH=OFF \
    ${CMAKE_EXTRA_ARGS:-}
  cmake --build "$fuzz_build" -j "$jobs"
  exec ctest --test-dir "$fuzz_build" -L fuzz --output-on-failure -j "$jobs"
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_EXTRA_ARGS:-}

case "${1:-}" in
  agent)
    shift
    cmake --build "$build" --target agent -j "$jobs"
    # Each player runs in run/<TEAM>/<N>/ with its own copy of config/.
    case "$build" in
      /*) agent="$build/agent" ;;
      *) agent="$PWD/$build/agent" ;;
    esac
    VELTRUNES_AGENT="$agent" exec bash ./start-team.sh "$@"
    ;;
  test)
    cmake --build "$build" -j "$jobs"
    ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600
    ;;
  *)
    echo "usage: bash run.sh agent [HOST [PORT [TEAM]]] | bash run.sh test | bash run.sh fuzz" >&2
    exit 2
    ;;
esac
