#!/usr/bin/env bash
# Whole processes against plain copies of what they write, measured side by
# side in one run: each command and its yardstick alternate RUNS times and the
# medians are compared, so a busy machine slows both alike. The CPU times
# (user and system) follow each ratio: they move less when the machine is busy.
# decompile and diff have goals in seconds: their medians stand alone.
# Usage: bench/speed_ratios.sh BUILD_DIR [RUNS]
#   BUILD_DIR holds scenario_builder and bench/write_large_scenarios.
set -euo pipefail
build=$(cd "$1" && pwd)
runs=${2:-7}
program=$build/scenario_builder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/write_large_scenarios" src

seconds() {  # wall and CPU time (user + system, of the command and its children) of one run, in seconds
  # bash's own timer reads the children's CPU to the microsecond; /usr/bin/time
  # rounds to 10 ms, which made a short command (cp of three files) read as 0.
  local TIMEFORMAT='%3R %3U %3S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1 | tail -1) || true
  awk -v t="$t" 'BEGIN { split(t, u, " "); printf "%.6f %.6f\n", u[1], u[2] + u[3] }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Alternates two commands RUNS times; prints "median_a median_b cpu_a cpu_b"
# (CPU medians too: on a machine shared with other work they move less).
pair() {
  local a=$1 b=$2 i
  : >a.times
  : >b.times
  for i in $(seq "$runs"); do
    seconds bash -c "$a" >>a.times
    seconds bash -c "$b" >>b.times
  done
  echo "$(cut -d' ' -f1 a.times | median) $(cut -d' ' -f1 b.times | median)" \
    "$(cut -d' ' -f2 a.times | median) $(cut -d' ' -f2 b.times | median)"
}

report() {  # name a b goal [cpu_a cpu_b]: the ratio a / b against its goal, then the CPU times
  awk -v n="$1" -v a="$2" -v b="$3" -v g="$4" -v ca="${5:-0}" -v cb="${6:-0}" \
    'BEGIN { printf "%-44s %8.3fs %8.3fs  ratio %5.2f  (goal %s)  cpu %.3fs %.3fs\n", n, a, b, a / b, g, ca, cb }'
}

# Runs one command RUNS times; prints "median_wall median_cpu".
alone() {
  local i
  : >a.times
  for i in $(seq "$runs"); do seconds bash -c "$1" >>a.times; done
  echo "$(cut -d' ' -f1 a.times | median) $(cut -d' ' -f2 a.times | median)"
}

absolute() {  # name wall goal cpu: a goal in seconds of wall time
  awk -v n="$1" -v a="$2" -v g="$3" -v c="$4" \
    'BEGIN { printf "%-44s %8.3fs %19s (goal <= %s s wall: %s)  cpu %.3fs\n", n, a, "", g, a <= g ? "met" : "NOT met", c }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

largest="'$program' compile src/largest/Grande_linea.txt src/largest/Grande_9000-.txt --out out"
mkdir -p out copy
eval "$largest" >/dev/null 2>&1
files=(out/Grande_linea.dat out/Grande_9000.sim out/Grande_9000.dat)

read -r a b ca cb < <(pair "$largest" "cp ${files[*]} copy/")
report "compile largest / cp of its 3 files" "$a" "$b" "<= 1.5" "$ca" "$cb"

mkdir -p default
cp "$program" default/
(cd default && ./scenario_builder 2>/dev/null)
six=$(cd default && ls ./*.dat ./*.sim ./*.txt | tr '\n' ' ')
read -r a b ca cb < <(pair "cd default && ./scenario_builder" "cd default && mkdir -p c && cp $six c/")
report "default run / cp of its 6 files" "$a" "$b" "<= 1.5" "$ca" "$cb"

peak_kb=$(/usr/bin/time -f %M "$program" compile src/largest/Grande_linea.txt src/largest/Grande_9000-.txt \
  --out out 2>&1 >/dev/null | tail -1)
image=$(stat -c %s out/Grande_linea.dat)
awk -v p="$peak_kb" -v i="$image" \
  'BEGIN { printf "%-44s %7.1fMB %7.1fMB  ratio %5.2f  (goal <= 1.5)\n", "peak memory of compile largest / line image", p / 1024, i / 1048576, p * 1024 / i }'

check="'$program' check src/faulty/Grande_linea.txt src/faulty/Grande_9000-.txt"
read -r a b ca cb < <(pair "$check" "$largest")
report "check largest, ten faults / compile largest" "$a" "$b" "<= 3" "$ca" "$cb"

decompile="'$program' decompile Grande 9000 --dir out --out edit --force"
read -r a ca < <(alone "$decompile")
absolute "decompile largest" "$a" 1 "$ca"

mkdir -p other
cp "${files[@]}" other/
read -r a ca < <(alone "'$program' diff out other")
absolute "diff of two largest" "$a" 0.5 "$ca"

# A folder of 200 scenarios: the embedded line with 200 trains.
"$program" sources --out folder >/dev/null 2>&1
for i in $(seq 1000 1199); do cp folder/Firenze_Bologna_1536-.txt "folder/Firenze_Bologna_$i-.txt"; done
rm folder/Firenze_Bologna_1536-.txt
read -r a b ca cb < <(pair "'$program' compile folder --out f1 -j 1" "'$program' compile folder --out f2 -j 2")
awk -v a="$a" -v b="$b" -v ca="$ca" -v cb="$cb" \
  'BEGIN { printf "%-44s %8.3fs %8.3fs  speed-up %4.2f  (goal >= 1.7)  cpu %.3fs %.3fs\n", "compile DIR of 200: one core, two cores", a, b, a / b, ca, cb }'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
