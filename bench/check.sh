#!/usr/bin/env bash
# Builds the bench preset, runs every benchmark and prints each ratio beside its limit from
# bench/limits.txt, ending with one line that says which ratios exceed their limits (a ratio a run
# did not print, or one the limits do not name, counts as exceeding). Figures the limits list with
# "-" are shown and held to nothing: among them writer_seconds, the time of the writer that the
# build ratios are taken against, which tells a faster disk from a slower program. Timings depend
# on the machine: run it on a quiet one, before a change that may cost time lands. It is no test
# and no part of the test command.
#
# Usage: bench/check.sh [run ...]
#   runs: authoring_scale chooser_open db_build rowset_retrieve registry_tmpfs registry_disk journal_start
#         install window_install
#   (default: all of them)
# Environment: RUX_BENCH_JOBS   parallel compile jobs (default: the processors)
#              RUX_BENCH_TMPFS  a folder on tmpfs for registry_tmpfs and journal_start (default: /dev/shm)
#              RUX_BENCH_DISK   a folder on the disk for registry_disk (default: build/bench)
# Each run's output is kept in build/bench/check/<run>.txt.
set -uo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
limits="$root/bench/limits.txt"
all_runs=(authoring_scale chooser_open db_build rowset_retrieve registry_tmpfs registry_disk journal_start install
          window_install)
runs=("$@")
[ ${#runs[@]} -eq 0 ] && runs=("${all_runs[@]}")
for run in "${runs[@]}"; do
  case " ${all_runs[*]} " in
    *" $run "*) ;;
    *) echo "bench/check.sh: no run named $run (runs: ${all_runs[*]})" >&2; exit 2 ;;
  esac
done

echo "Building the bench preset ..."
jobs="${RUX_BENCH_JOBS:-$(nproc)}"
if ! cmake --preset bench >/dev/null || ! cmake --build --preset bench -j "$jobs" >/dev/null; then
  echo "bench/check.sh: the bench preset does not build" >&2
  exit 2
fi
bin="$root/build/bench/bench"
logs="$root/build/bench/check"
rm -rf "$logs"
mkdir -p "$logs"

# Work folders of the registry runs, removed at the end.
work_folders=()
cleanup() { for f in "${work_folders[@]}"; do rm -rf "$f"; done; }
trap cleanup EXIT
work_folder() {
  local f
  f="$(mktemp -d "$1/rux-bench-check-XXXXXX")" || return 1
  work_folders+=("$f")
  echo "$f"
}

run_one() {
  local run="$1" folder
  case "$run" in
    authoring_scale) "$bin/bench_authoring_scale" ;;
    chooser_open) "$bin/bench_chooser_open" ;;
    db_build) "$bin/bench_db_build" ;;
    rowset_retrieve) "$bin/bench_rowset_retrieve" ;;
    registry_tmpfs)
      folder="$(work_folder "${RUX_BENCH_TMPFS:-/dev/shm}")" || return 1
      "$bin/bench_registry_scale" "$folder/work" ;;
    registry_disk)
      mkdir -p "${RUX_BENCH_DISK:-$root/build/bench}"
      folder="$(work_folder "${RUX_BENCH_DISK:-$root/build/bench}")" || return 1
      "$bin/bench_registry_scale" "$folder/work" ;;
    journal_start)
      folder="$(work_folder "${RUX_BENCH_TMPFS:-/dev/shm}")" || return 1
      "$bin/bench_journal_start" "$folder/work" ;;
    install) "$root/bench/install_bench.sh" ;;
    window_install) "$bin/bench_window_install" ;;
  esac
}

for run in "${runs[@]}"; do
  echo "Running $run ..."
  start=$(date +%s)
  if ! run_one "$run" >"$logs/$run.txt" 2>"$logs/$run.err"; then
    echo "  $run failed; its errors:" >&2
    tail -n 5 "$logs/$run.err" >&2
  fi
  echo "  $(( $(date +%s) - start )) s, output in ${logs#"$root"/}/$run.txt"
done

# A ratio is printed as "<name>: <value>" or "<name> <value>"; both are read.
read_value() {
  sed -n -E "s/^$2:?[[:space:]]+([-+0-9.eE]+).*/\1/p" "$logs/$1.txt" 2>/dev/null | tail -n 1
}

# Each limit of the runs made, beside the ratio the run printed.
echo
printf '%-16s %-26s %10s %8s  %s\n' run ratio value limit ""
exceeded=()
listed=" "
while read -r run ratio limit _; do
  case "$run" in ''|'#'*) continue ;; esac
  listed+="$run/$ratio "
  case " ${runs[*]} " in *" $run "*) ;; *) continue ;; esac
  value="$(read_value "$run" "$ratio")"
  if [ -z "$value" ]; then
    verdict="MISSING"
    exceeded+=("$run $ratio (missing)")
    value="-"
  elif [ "$limit" = "-" ]; then
    verdict=""
  elif awk -v v="$value" -v l="$limit" 'BEGIN { exit !(v + 0 > l + 0) }'; then
    verdict="EXCEEDS"
    exceeded+=("$run $ratio $value > $limit")
  else
    verdict="ok"
  fi
  printf '%-16s %-26s %10s %8s  %s\n' "$run" "$ratio" "$value" "$limit" "$verdict"
done <"$limits"

# A ratio a benchmark prints that the limits do not name would go unseen: it fails the check too.
for run in "${runs[@]}"; do
  for ratio in $(sed -n -E 's/^([a-z0-9_]*(ratio|growth)[a-z0-9_]*):?[[:space:]]+[-+0-9.eE]+.*/\1/p' \
                   "$logs/$run.txt" 2>/dev/null | sort -u); do
    case "$listed" in *" $run/$ratio "*) continue ;; esac
    printf '%-16s %-26s %10s %8s  %s\n' "$run" "$ratio" "$(read_value "$run" "$ratio")" "-" "NO LIMIT"
    exceeded+=("$run $ratio (no limit in bench/limits.txt)")
  done
done

echo
if [ ${#exceeded[@]} -eq 0 ]; then
  echo "Every ratio within its limit."
else
  printf 'Exceeding their limits: %s\n' "$(IFS=';'; echo "${exceeded[*]}" | sed 's/;/; /g')"
  exit 1
fi
