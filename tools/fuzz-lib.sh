# Shared by tools/fuzz-smoke and tools/fuzz-long (sourced, from the repository root).

# At most half the machine's cores run fuzz targets at once.
fuzz_jobs() {
  local cores
  cores=$(nproc 2>/dev/null || echo 8)
  echo $(( cores / 2 > 0 ? cores / 2 : 1 ))
}

# The targets named in FUZZ_TARGETS or on the command line, else every fuzz/*_fuzz.cc;
# builds them (and only them) in the fuzz preset and fills the array `targets` with
# the programs built.
fuzz_build() {
  local names=("$@") src t
  if [ ${#names[@]} -eq 0 ] && [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a names <<<"$FUZZ_TARGETS"; fi
  if [ ${#names[@]} -eq 0 ]; then
    for src in fuzz/*_fuzz.cc; do names+=("$(basename "$src" .cc)"); done
  fi
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(fuzz_jobs)" --target "${names[@]}" >/dev/null
  targets=()
  for t in "${names[@]}"; do
    [ -x "build/fuzz/fuzz/$t" ] && targets+=("build/fuzz/fuzz/$t")
  done
  if [ ${#targets[@]} -eq 0 ]; then
    echo "$(basename "$0"): no fuzz targets built" >&2
    exit 1
  fi
}

# The libFuzzer options both tools use; the service targets make their run folders
# under FUZZ_RUN_DIR.
fuzz_opts() {
  echo "-timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1"
}

# Executions, executions per second and edges reached (of those instrumented) of a
# finished run's log.
fuzz_stats() {
  local log=$1 runs secs cov total rate
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | awk '{print $5}' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo 0)
  total=$(grep -o 'Loaded 1 modules *([0-9]* inline 8-bit counters)' "$log" | grep -o '([0-9]*' | tr -d '(' || true)
  if [ -n "$secs" ] && [ "$secs" -gt 0 ]; then
    rate=$(( runs / secs ))
  else
    # A run that stopped at a finding prints no total time: its last status line's rate.
    rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*' || echo '?')
  fi
  if [ -n "$total" ] && [ "$total" -gt 0 ]; then
    printf '%s runs, %s exec/s, %s of %s edges (%s %%)' "$runs" "$rate" "$cov" "$total" \
      "$(awk -v c="$cov" -v t="$total" 'BEGIN { printf "%.1f", 100 * c / t }')"
  else
    printf '%s runs, %s exec/s, %s edges' "$runs" "$rate" "$cov"
  fi
}

# Runs `fn TARGET` for every target built, `fuzz_jobs` at a time; prints the tally
# under `label` and fails when any run failed.
fuzz_run_all() {
  local fn=$1 label=$2 bin p failed=0 pids=() jobs
  jobs=$(fuzz_jobs)
  for bin in "${targets[@]}"; do
    "$fn" "$bin" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || failed=$((failed + 1))
      pids=("${pids[@]:1}")
    fi
  done
  for p in "${pids[@]}"; do
    wait "$p" || failed=$((failed + 1))
  done
  echo "$label: $(( ${#targets[@]} - failed )) passed, $failed failed"
  [ "$failed" -eq 0 ]
}
