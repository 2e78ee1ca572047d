# Shared by the bench scripts: `median CMD…` runs a command $runs times as a whole process and
# prints the median wall seconds; `$out` is the scratch folder, and `bench_before_run`, when the
# caller defines it, runs before each run (not timed).
median() {
  local times=()
  for _ in $(seq "$runs"); do
    if declare -F bench_before_run >/dev/null; then bench_before_run; fi
    local start end
    start=$(date +%s.%N)
    if ! "$@" >/dev/null 2>"$out/stderr"; then
      echo "bench: failed: $* ($(cat "$out/stderr"))" >&2
      exit 1
    fi
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {m=(NR%2)?a[(NR+1)/2]:(a[NR/2]+a[NR/2+1])/2; printf "%.3f", m}'
}
