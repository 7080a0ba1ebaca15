#!/usr/bin/env bash
# fuzz.sh TARGET SECONDS: builds the libFuzzer harness fuzz/TARGET.cpp with clang under
# AddressSanitizer + UndefinedBehaviorSanitizer and runs it for SECONDS in one job. The corpus
# grows in fuzz-corpus/TARGET; crashes and the job's log go to fuzz-artifacts/TARGET (both
# git-ignored). Files under tests/data/<subsystem> (fuzz_<subsystem>_...) serve as seeds.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 TARGET SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVM_BUILD_FUZZ=ON -DVM_SANITIZE=ON \
    -DVM_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DVM_BUILD_BENCH=OFF >/dev/null
# Only this harness: the others in fuzz/ may belong to work in progress.
cmake --build build-fuzz --target "$target" -j2

corpus="$root/fuzz-corpus/$target"
artifacts="$root/fuzz-artifacts/$target"
mkdir -p "$corpus" "$artifacts"
seeds=()
subsystem=${target#fuzz_}
subsystem=${subsystem%%_*}
if [ -d "$root/tests/data/$subsystem" ]; then
    seeds+=("$root/tests/data/$subsystem")
fi

# With -jobs the fuzzer writes its log to fuzz-0.log in the working directory.
cd "$artifacts"
status=0
"$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" -jobs=1 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" || status=$?
tail -n 30 "$artifacts/fuzz-0.log"
exit "$status"
