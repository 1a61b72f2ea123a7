# Sourced by the fuzz launchers: clang++ or a skip (exit 77), the length of
# a run (30 s when CI is set, 5 s otherwise), the compile flags, and one
# bounded run of a target.
if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ not found: fuzzing skipped"
    exit 77
fi
duree=5
if [ -n "${CI:-}" ]; then duree=30; fi
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
options_fuzz="-std=c++20 -O1 -g $sanitizers"

# lance_fuzz DIR PROGRAM [libFuzzer arguments...]: runs PROGRAM in DIR for
# the run's length, its log in DIR/fuzz.log and what it finds beside it.
# Fails with 1 on any finding: libFuzzer's own failure code is 77, which
# CTest would take for a skip.
lance_fuzz() {
    rep=$1
    programme=$2
    shift 2
    (cd "$rep" && "$programme" "$@" -max_total_time="$duree" -artifact_prefix="$rep/" -print_final_stats=1 \
        >fuzz.log 2>&1) || return 1
}
