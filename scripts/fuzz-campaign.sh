#!/bin/sh
# Runs a fuzz campaign: builds the fuzz preset, runs each target for the given time (one
# at a time, on one core, with its dictionary and corpus), merges what it found into the
# committed corpus by coverage and keeps any crash as a past crasher.
#
#   scripts/fuzz-campaign.sh SECONDS [TARGET...]
#
# TARGET is line, layout, label or writers (the fast targets, the default), gdal (the GDAL
# driver's open and read), or decode or render (the whole-file targets, for long runs). Work goes to build/fuzz/campaign/TARGET/
# (log, new inputs, crashes); build/fuzz/campaign/summary.txt gets each target's
# executions, rate, coverage and findings. The corpus of each target is fuzz/TARGET_corpus/
# (the whole-file targets share fuzz/corpus/): its hand-made seeds at the top, what
# campaigns found in found/, replaced here by the merge of both with the new inputs,
# seeds left out, inputs over the target's size cap dropped. A crash is copied to
# fuzz/crashers/TARGET-<sha1> and makes the script fail.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz-campaign.sh SECONDS [line|layout|label|writers|gdal|decode|render]..." >&2
  exit 2
fi
seconds=$1
shift
targets=${*:-line layout label writers}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
work_root=$build/campaign

cd "$root"
cmake --preset fuzz >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets ${t}_fuzzer"; done
# shellcheck disable=SC2086
cmake --build --preset fuzz --target $build_targets -j 2

mkdir -p "$work_root"
summary=$work_root/summary.txt
found_crash=0
for t in $targets; do
  # The target's corpus, dictionary, longest input and cap for kept inputs.
  case $t in
    line) corpus=fuzz/line_corpus dict="" max_len=8192 keep=8192 ;;
    layout) corpus=fuzz/layout_corpus dict=fuzz/imq.dict max_len=32768 keep=4096 ;;
    label) corpus=fuzz/label_corpus dict=fuzz/label.dict max_len=8192 keep=1024 ;;
    writers) corpus=fuzz/writers_corpus dict=fuzz/label.dict max_len=8192 keep=2048 ;;
    gdal) corpus=fuzz/gdal_corpus dict=fuzz/imq.dict max_len=32768 keep=8192 ;;
    decode) corpus=fuzz/corpus dict=fuzz/imq.dict max_len=65536 keep=8192 ;;
    render) corpus=fuzz/corpus dict=fuzz/imq.dict max_len=2100000 keep=8192 ;;
    *) echo "unknown target: $t" >&2; exit 2 ;;
  esac
  work=$work_root/$t
  rm -rf "$work"
  mkdir -p "$work/new" "$work/merged" "$corpus/found"
  fuzzer=$build/fuzz/${t}_fuzzer
  dict_option=""
  [ -n "$dict" ] && dict_option=-dict=$root/$dict

  echo "== $t: $seconds s"
  started=$(date +%s)
  # A finding stops the run; the script goes on to the merge and reports it.
  # shellcheck disable=SC2086
  (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      $dict_option -print_final_stats=1 -artifact_prefix="$work/" \
      "$work/new" "$root/$corpus" >"$work/log" 2>&1) || true

  elapsed=$(($(date +%s) - started))

  # The merge keeps the inputs that reach every edge the corpus and the new inputs reach.
  # shellcheck disable=SC2086
  (cd "$work" && "$fuzzer" -merge=1 -use_counters=0 -max_len="$max_len" $dict_option \
      "$work/merged" "$root/$corpus" "$work/new" >"$work/merge.log" 2>&1)
  seeds=$(find "$corpus" -maxdepth 1 -type f -exec sha1sum {} + | cut -d' ' -f1)
  rm -f "$corpus"/found/*
  for f in "$work"/merged/*; do
    [ -f "$f" ] || continue
    sum=$(sha1sum "$f" | cut -d' ' -f1)
    if echo "$seeds" | grep -q "$sum"; then continue; fi
    [ "$(wc -c <"$f")" -le "$keep" ] || continue
    cp "$f" "$corpus/found/$sum"
  done

  crashes=""
  for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$f" ] || continue
    cp "$f" "fuzz/crashers/$t-$(sha1sum "$f" | cut -d' ' -f1)"
    crashes="$crashes $(basename "$f")"
    found_crash=1
  done

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1 | sed -n 's/.*\(cov: [0-9]*\) \(ft: [0-9]*\).*/\1 \2/p')
  kept=$(find "$corpus/found" -type f | wc -l)
  line="$t: ${runs:-?} executions in $elapsed s (${rate:-?} a second), ${last:-no coverage line}, $kept found inputs kept, findings:${crashes:- none}"
  echo "$line"
  echo "$(date -u +%Y-%m-%dT%H:%M:%SZ) $line" >>"$summary"
done

if [ "$found_crash" -ne 0 ]; then
  echo "findings were copied to fuzz/crashers/; see build/fuzz/campaign/*/log" >&2
  exit 1
fi
