#!/usr/bin/env bash
# Where the dashboard's context switches come from: runs tarn against
# komari-sim (127.0.0.1 only) in a 160x45 tmux pane, records every switch
# away from each of its threads for a while with `perf record -e
# sched:sched_switch -g`, and sorts them by what the thread was doing:
#   poll      waiting for the network (one per reply, or per piece of one)
#   futex     waiting for a job, a result or a timer
#   tty-full  writing a frame into a pseudo-terminal whose buffer is full
#   preempted runnable, but another task took the processor (named)
#
# usage: bench/switch_causes.sh [--nodes N] [--seconds S] [NAME=TARN]...
#   default: 50 nodes, 30 s, tarn=build/bench/tarn; komari-sim from
#   build/bench/tools/komari-sim/komari-sim (TARN_SIM overrides it)
# Needs perf (Debian package linux-perf) with access to sched tracepoints.
set -euo pipefail

nodes=50
secs=30
tarns=()
while [ $# -gt 0 ]; do
  case "$1" in
    --nodes) nodes=$2; shift 2 ;;
    --seconds) secs=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) tarns+=("$1"); shift ;;
  esac
done
[ ${#tarns[@]} -eq 0 ] && tarns=(tarn=build/bench/tarn)
sim=$(realpath "${TARN_SIM:-build/bench/tools/komari-sim/komari-sim}")
for tool in perf tmux; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap.sh bench)" >&2; exit 1; }
done

. "$(dirname "$0")/first_url.sh"
work=$(mktemp -d)
sock="tarn-switches-$$"
simPid=""
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$simPid" ] && kill "$simPid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

key=bench-api-key-0123456789
"$sim" --port 0 --nodes "$nodes" --api-key "$key" >"$work/sim.out" 2>&1 &
simPid=$!
url=$(firstURL "$work/sim.out" http)

envline="env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color HOME=$work XDG_CONFIG_HOME=$work"
pids=()
for i in "${!tarns[@]}"; do
  bin=$(realpath "${tarns[$i]#*=}")
  cmd="exec $envline '$bin' --url '$url' --api-key $key"
  if [ "$i" = 0 ]; then
    tmux -L "$sock" -f /dev/null new-session -d -s s -x 160 -y 45 "$cmd"
  else
    tmux -L "$sock" new-window -d -t s "$cmd"
  fi
  pids+=("$(tmux -L "$sock" display-message -p -t "s:$i" '#{pane_pid}')")
done
sleep 6  # the first refreshes, the threads all started

echo "$nodes nodes, $secs s; switches away from each thread, by cause"
for i in "${!tarns[@]}"; do
  perf record -q -e sched:sched_switch -g -p "${pids[$i]}" -o "$work/perf$i.data" \
    -- sleep "$secs" >/dev/null 2>&1 &
done
wait $(jobs -p | grep -v "^$simPid$") 2>/dev/null || true
for i in "${!tarns[@]}"; do
  echo "${tarns[$i]%%=*}:"
  perf script -i "$work/perf$i.data" 2>/dev/null | awk -v secs="$secs" '
    /sched:sched_switch:/ {
      if (tid != "") count[tid " " cause]++
      tid = $2
      state = $0; sub(/.*prev_state=/, "", state); state = substr(state, 1, 1)
      next_ = $0; sub(/.*next_comm=/, "", next_); sub(/ .*/, "", next_); sub(/[0-9\/:]+$/, "", next_)
      cause = state == "R" ? "preempted(" next_ ")" : "other"
      next
    }
    state != "R" && /do_sys_poll|do_epoll_wait/ { cause = "poll" }
    state != "R" && /futex_wait/ { cause = "futex" }
    state != "R" && /n_tty_write/ { cause = "tty-full" }
    END {
      if (tid != "") count[tid " " cause]++
      for (k in count) {
        split(k, p, " ")
        printf "  thread %-8s %-28s %5d  (%.0f a minute)\n", p[1], p[2], count[k], count[k] * 60 / secs
        total += count[k]
      }
      printf "  all threads %-31s %5d  (%.0f a minute)\n", "", total, total * 60 / secs
    }' | sort
done
