#!/usr/bin/env bash
# Idle cost of the dashboard next to htop: both run for the same time in
# identical 160x45 tmux panes, tarn against a simulated Komari server with 50
# nodes at the default 5 s refresh. Reports processor time (user + system),
# private resident memory (RssAnon) and bytes written to the terminal.
#
# usage: bench/dashboard_idle.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR  holds tarn and tools/komari-sim/komari-sim (default: build/bench)
#   SECONDS    length of the measured window (default: 60)
# Goal: tarn's processor time at most a fifth of htop's, and less private
# memory than htop.
set -euo pipefail

build=${1:-build/bench}
secs=${2:-60}
tarn=$(realpath "$build/tarn")
sim=$(realpath "$build/tools/komari-sim/komari-sim")
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }
command -v htop >/dev/null || { echo "htop is not installed" >&2; exit 1; }

work=$(mktemp -d)
sock="tarn-bench-$$"
simpid=""
cleanup() {
  local path
  path=$(tmux -L "$sock" display-message -p '#{socket_path}' 2>/dev/null || true)
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$path" ] && rm -f "$path"
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$sim" --port 0 --nodes 50 > "$work/sim.out" 2>&1 &
simpid=$!
url=""
for _ in $(seq 1 100); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/sim.out" | head -n 1 || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "komari-sim did not start" >&2; exit 1; }

envline="env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color HOME=$work XDG_CONFIG_HOME=$work"
tmux -L "$sock" -f /dev/null new-session -d -s tarn -x 160 -y 45 \
  "$envline '$tarn' --url '$url'; exec sleep 3600"
tmux -L "$sock" new-session -d -s htop -x 160 -y 45 "$envline htop; exec sleep 3600"
tmux -L "$sock" pipe-pane -t tarn -o "cat > '$work/tarn.tty'"
tmux -L "$sock" pipe-pane -t htop -o "cat > '$work/htop.tty'"

# The program a pane runs is the only child of the pane's shell.
childOf() {
  local shell
  shell=$(tmux -L "$sock" display-message -p -t "$1" '#{pane_pid}')
  for _ in $(seq 1 100); do
    local kid
    kid=$(cat "/proc/$shell/task/$shell/children" 2>/dev/null | awk '{print $1}')
    [ -n "$kid" ] && { echo "$kid"; return; }
    sleep 0.1
  done
  echo "no program in pane $1" >&2
  exit 1
}
tarnpid=$(childOf tarn)
htoppid=$(childOf htop)

# Both settle first: tarn's first fetch, htop's first scan of /proc.
sleep 3

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
bytes() { stat -c %s "$1" 2>/dev/null || echo 0; }
rssAnon() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }

tarnCpu0=$(cpu "$tarnpid"); htopCpu0=$(cpu "$htoppid")
tarnOut0=$(bytes "$work/tarn.tty"); htopOut0=$(bytes "$work/htop.tty")
sleep "$secs"
tarnCpu1=$(cpu "$tarnpid"); htopCpu1=$(cpu "$htoppid")
tarnOut1=$(bytes "$work/tarn.tty"); htopOut1=$(bytes "$work/htop.tty")
tarnRss=$(rssAnon "$tarnpid"); htopRss=$(rssAnon "$htoppid")

awk -v secs="$secs" -v ticks="$ticks" \
    -v tc=$((tarnCpu1 - tarnCpu0)) -v hc=$((htopCpu1 - htopCpu0)) \
    -v tr="$tarnRss" -v hr="$htopRss" \
    -v tb=$((tarnOut1 - tarnOut0)) -v hb=$((htopOut1 - htopOut0)) 'BEGIN {
  printf "idle %d s in a 160x45 pane (tarn: 50 nodes, 5 s refresh)\n", secs
  printf "%-6s %12s %14s %16s\n", "", "cpu (s)", "RssAnon (KiB)", "terminal bytes"
  printf "%-6s %12.2f %14d %16d\n", "tarn", tc / ticks, tr, tb
  printf "%-6s %12.2f %14d %16d\n", "htop", hc / ticks, hr, hb
  printf "ratio  %12s %14s %16s\n", (hc > 0 ? sprintf("%.3f", tc / hc) : "-"), \
         (hr > 0 ? sprintf("%.3f", tr / hr) : "-"), (hb > 0 ? sprintf("%.3f", tb / hb) : "-")
  printf "goal: cpu ratio <= 0.200 %s, RssAnon ratio < 1 %s\n", \
         (hc > 0 && tc / hc <= 0.2 ? "(met)" : "(not met)"), (tr < hr ? "(met)" : "(not met)")
}'
