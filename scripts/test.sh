#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test (also the build of the fuzz targets).
# Usage: scripts/test.sh [preset]: `ci` by default; `asan` runs the whole suite under the address
# and undefined-behaviour sanitizers (the fuzz targets' build is the ci run's).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-ci}"
scripts/install-deps.sh
# A compiler cache keyed on paths within this clone: another clone on the same machine (CI's, made
# afresh for each run) compiles only what changed. A folder configured before keeps what it has.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD"
fi
scripts/build.sh "$preset"
if [ "$preset" = ci ] && [ -d fuzz ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target fuzzers -j "$(nproc)"
fi
export QT_QPA_PLATFORM=offscreen
# The database tests also run on PostgreSQL: a throwaway cluster, stopped however the tests end.
postgres=""
stop_postgres() { if [ -n "$postgres" ]; then scripts/test-postgres.sh stop "$postgres"; fi; }
trap stop_postgres EXIT
trap 'exit 130' INT TERM
status=0
postgres=$(scripts/test-postgres.sh start) || status=$?
if [ "$status" -eq 0 ]; then
  RUX_TEST_POSTGRES=$(scripts/test-postgres.sh env "$postgres")
  export RUX_TEST_POSTGRES
elif [ "$status" -ne 3 ]; then  # 3: not installed, and the PostgreSQL runs skip themselves
  exit "$status"
fi
# As many tests at once as processors: each test tells CTest the processors it takes (PROCESSORS;
# a process test, with its X server, window manager and program, mostly waits and takes one).
ctest --preset "$preset" -j "$(nproc)"
