# Sourced by the peer benches: pair NAME GOAL ROUNDS COMMAND PEER [REFERENCE...]
# times them all in one hyperfine run, the list given ROUNDS times over, so
# that a busy stretch of this shared machine falls on both sides, and prints
# the command's mean over the peer's, of all its rounds together, with the
# goal. Set around the call:
#   runs       runs of each listed command (required)
#   work       a scratch folder (required)
#   cpu_goal   also print the ratio of their CPU time (user + system, all threads) against this goal
#   pair_limit seconds the whole run may take before it is given up as a failure (default 900)
# A pair that fails or is given up says so on standard error and counts in
# pair_failures, so that a run goes on to its other pairs and can end failing.
pair_failures=0
pair() {
    local name=$1 goal=$2 rounds=$3
    shift 3
    local listed=() round
    for ((round = 0; round < rounds; ++round)); do listed+=("$@"); done
    local status=0
    timeout -k 10 "${pair_limit:-900}" \
        hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/pair.json" "${listed[@]}" >"$work/pair.out" 2>&1 ||
        status=$?
    if ((status == 124 || status == 137)); then
        echo "$name: gave up after ${pair_limit:-900} s (a command hangs?): $1" >&2
        pair_failures=$((pair_failures + 1))
        return 0
    elif ((status != 0)); then
        echo "$name: a command failed; run it by hand: $1" >&2
        grep -v '^ *$' "$work/pair.out" | tail -4 | sed 's/^/  /' >&2
        pair_failures=$((pair_failures + 1))
        return 0
    fi
    python3 - "$name" "$goal" "$#" "$work/pair.json" "${cpu_goal:-}" <<'EOF'
import json, statistics, sys
name, goal, count, path, cpu_goal = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
results = json.load(open(path))["results"]
def mean(i, key):
    return statistics.fmean([t for r in results[i::count] for t in r[key]]) if key == "times" else \
        statistics.fmean([r["user"] + r["system"] for r in results[i::count]])
means = [mean(i, "times") for i in range(count)]
ours, peer = means[0], means[1]
extra = "".join(f", {r['command'].split()[0].rsplit('/', 1)[-1]} {m * 1e3:.1f} ms"
                for r, m in zip(results[2:count], means[2:]))
ratio = ours / peer
print(f"{name}: {ours * 1e3:.1f} ms / {peer * 1e3:.1f} ms = {ratio:.2f} x "
      f"(goal at most {goal:g} x: {'met' if ratio <= goal else 'MISSED'}){extra}")
if cpu_goal:
    cpu_ours, cpu_peer = mean(0, "cpu"), mean(1, "cpu")
    cpu_ratio = cpu_ours / cpu_peer
    print(f"  CPU time: {cpu_ours * 1e3:.1f} ms / {cpu_peer * 1e3:.1f} ms = {cpu_ratio:.2f} x "
          f"(goal at most {float(cpu_goal):g} x: {'met' if cpu_ratio <= float(cpu_goal) else 'MISSED'})")
EOF
}
