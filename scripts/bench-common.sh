# Shared by the benchmark scripts, sourced: the optimised tree, a work folder removed at the end, runs
# whose figure lines are kept under a label, and their medians. A figure line is clipvane-bench
# convert's: TARGET LOOP N frames  wall W s  cpu C s  busy B  F fps  peak P MiB.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bench=build-bench/bench/clipvane-bench
cli=build-bench/cli/clipvane-cli
rounds=${ROUNDS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
results="$work/results"

# bench_build [TARGET...]: the optimised tree (Release, no sanitizers) with clipvane-bench and the targets.
bench_build() {
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPVANE_BUILD_APP=OFF >/dev/null
  cmake --build build-bench --target clipvane-bench "$@" >/dev/null
}

# run LABEL COMMAND...: one run whose output is a figure line; prints it and keeps it under LABEL
# (one or more words, the same number for every run of a script).
run() {
  local label=$1
  shift
  local line
  line=$("$@")
  echo "$label $line" | tee -a "$results"
}

# timed TARGET LOOP COMMAND...: runs a whole program (its output thrown away) and prints its figure
# line: wall time, user + system CPU time and peak resident memory as the kernel counted them.
timed() {
  local target=$1 loop=$2
  shift 2
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
  awk -v target="$target" -v loop="$loop" '{ cpu = $2 + $3
    printf "%-6s %-9s %6d frames  wall %7.2f s  cpu %7.2f s  busy %4.2f  %6.1f fps  peak %6.1f MiB\n",
           target, loop, 0, $1, cpu, ($1 > 0 ? cpu / $1 : 0), 0, $4 / 1024 }' "$work/time"
}

# An awk function for the scripts' summaries: the median of array[key, 1..n].
median_awk='function median(array, key, n,    i, j, t, v) {
  for (i = 1; i <= n; ++i) v[i] = array[key, i]
  for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}'

# medians WORDS: per label (WORDS words), target and loop, the medians of wall time, CPU time and peak
# memory of the kept runs, sorted: "KEY wall W  cpu C  busy B  peak P".
medians() {
  awk -v words="$1" "$median_awk"'
    { key = $1; for (i = 2; i <= words + 2; ++i) key = key " " $i
      n = ++count[key]; wall[key, n] = $(words + 6); cpu[key, n] = $(words + 9); peak[key, n] = $(words + 16) }
    END {
      for (key in count) {
        n = count[key]; w = median(wall, key, n); c = median(cpu, key, n)
        printf "%-28s wall %7.3f  cpu %7.3f  busy %4.2f  peak %6.1f\n", key, w, c, c / w, median(peak, key, n)
      }
    }' "$results" | sort
}
