#!/usr/bin/env bash
# Cost of the whole no-argument run, as a process, against a plain copy of the
# six files it leaves. Usage: bench/process_cost.sh PATH/TO/scenario_builder [RUNS]
set -euo pipefail
program=$1
runs=${2:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/"
mkdir "$work/copy"
cd "$work"
./scenario_builder 2>/dev/null

seconds() {  # mean wall time of RUNS runs of the command
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  awk -v t="$((end - start))" -v n="$runs" 'BEGIN { printf "%.6f", t / n / 1e9 }'
}

outputs=(Firenze_Bologna_1536.dat Firenze_Bologna_1536.sim Firenze_Bologna_1536_note.txt
         Firenze_Bologna_1536_rallentamenti.txt Firenze_Bologna_1536_scheda_treno.txt Firenze_Bologna_linea.dat)
build=$(seconds ./scenario_builder)
copy=$(seconds cp "${outputs[@]}" copy/)
awk -v b="$build" -v c="$copy" 'BEGIN { printf "default run: %ss; copy of its six files: %ss; ratio %.2f\n", b, c, b / c }'
