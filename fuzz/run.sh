#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, then runs each in turn for the given seconds (default 600), starting from
# fuzz/seeds and the kept corpus fuzz/corpus, and keeping what it learns in build-fuzz/corpus.
# A target runs one process on each core (FUZZ_WORKERS sets how many).
# Findings land in build-fuzz/findings; the run stops at the first one with a non-zero status.
#   fuzz/run.sh [seconds] [target...]
# Targets: fuzz_reply fuzz_backup fuzz_filename (the default), fuzz_restore, fuzz_reply_pty.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_reply fuzz_backup fuzz_filename)

source scripts/packages.sh
scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" clang libclang-rt-dev

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DKESTO_FUZZ=ON -DKESTO_BUILD_TESTS=OFF \
      -DKESTO_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]}"

# Leaks are checked once, at exit, not after every input (-detect_leaks=0 below): libFuzzer
# would scan the whole heap after every input that leaves more allocations than frees (a member's
# text that grew), which costs fuzz_reply about a fifth of its rate; a leak still fails the run at
# exit. What Qt keeps for the life of the process is suppressed then (fuzz/lsan.supp).
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
# A small quarantine of freed memory (still far longer than any input keeps a pointer), short
# allocation stacks and no filling of new blocks: cheaper per input than the defaults for a target
# that allocates much per input.
export ASAN_OPTIONS="quarantine_size_mb=4:malloc_context_size=3:max_malloc_fill_size=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Scratch files (a backup file for each input of fuzz_restore, record files synced to disk for
# fuzz_filename) go to memory if they can.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm

# Each target runs in turn on every core: one fuzzing process a core, sharing the corpus.
workers=${FUZZ_WORKERS:-$(nproc)}
root=$PWD
for target in "${targets[@]}"; do
    kind=${target#fuzz_}
    corpus=build-fuzz/corpus/$kind
    findings=build-fuzz/findings/$kind
    logs=build-fuzz/logs/$target
    rm -rf "$logs"
    mkdir -p "$corpus" "$findings" "$logs" "fuzz/corpus/$kind"
    case $kind in
        # Five ticks of 200 bytes, or four lines of the longest kept length (255 bytes) and the
        # header: nothing a longer input reaches is out of reach of a shorter one, and replies
        # cost time in proportion to their length.
        reply | reply_pty) max_len=1024 ; seeds=reply ;;
        # past what RESTORE... reads at most (21 lines of 66 bytes), to reach its limit
        backup | restore) max_len=1600 ; seeds=$kind ;;
        filename) max_len=512 ; seeds=filename ;;
        *) echo "unknown target $target" >&2; exit 2 ;;
    esac
    echo "== $target for ${seconds}s on $workers cores (logs: $logs)"
    status=0
    # libFuzzer writes each process's log, fuzz-N.log, into the folder it runs in.
    (cd "$logs" && nice -n 10 "$root/build-fuzz/fuzz/$target" "$root/$corpus" \
        "$root/fuzz/seeds/$seeds" "$root/fuzz/corpus/$seeds" -jobs="$workers" -workers="$workers" \
        -max_total_time="$seconds" -max_len="$max_len" -timeout=30 -detect_leaks=0 \
        -print_final_stats=1 -artifact_prefix="$root/$findings/") >"$logs/run.log" 2>&1 ||
        status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$logs"/fuzz-*.log
        echo "$target found a problem: the input is in $findings" >&2
        exit 1
    fi
    grep -h -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units)' "$logs"/fuzz-*.log
    awk -v seconds="$seconds" '/^stat::number_of_executed_units/ { total += $2 }
        END { printf "%s: %d executions, %d per second\n", target, total, total / seconds }' \
        target="$target" "$logs"/fuzz-*.log
done
