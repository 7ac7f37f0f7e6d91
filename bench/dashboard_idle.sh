#!/usr/bin/env bash
# Idle cost of the dashboard next to htop and btop. Every program runs at the
# same time, each in its own 160x45 tmux pane: tarn against simulated Komari
# servers of 50, 1,000 and 10,000 nodes (5 s refresh, with an API key), each
# tarn with a server of its own, and once more with 50 nodes over https
# through a local TLS front. After a warm-up, each measured window reports
# for every program: processor time (user + system, all threads), context
# switches (all threads, those that ended included), private resident memory
# (RssAnon at the end of the window and its largest one-second sample) and
# bytes written to the terminal; for tarn also the exchanges its server
# answered and the reply bytes it received, per refresh. With several runs
# the table shows the median of each figure.
#
# usage: bench/dashboard_idle.sh [options] [BUILD_DIR [SECONDS]]
#   BUILD_DIR         holds tarn and tools/komari-sim/komari-sim (default: build/bench)
#   SECONDS           length of each measured window (default: 60)
#   --runs N          measured windows, one after another (default: 3)
#   --warmup S        seconds every program runs before a window (default: 10)
#   --nodes "A B ..." fleet sizes (default: "50 1000 10000")
#   --tarn NAME=PATH  a tarn binary to measure, repeatable (default: tarn=BUILD_DIR/tarn);
#                     give two to compare builds side by side in one run
#   --no-https        leave out the https case
#   --no-key          no API key
#
# Context switches come from `perf stat` (Debian package linux-perf), which
# follows threads that start and end inside the window; without perf the
# script sums the threads alive at both ends and marks the figure with "~".
set -euo pipefail

build=build/bench
secs=60
runs=3
warmup=10
nodeCounts="50 1000 10000"
https=1
key=bench-api-key-0123456789
tarns=()
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --nodes) nodeCounts=$2; shift 2 ;;
    --tarn) tarns+=("$2"); shift 2 ;;
    --no-https) https=0; shift ;;
    --no-key) key=""; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -ge 1 ] && build=${positional[0]}
[ ${#positional[@]} -ge 2 ] && secs=${positional[1]}
[ ${#tarns[@]} -eq 0 ] && tarns=("tarn=$build/tarn")
sim=$(realpath "$build/tools/komari-sim/komari-sim")
here=$(cd "$(dirname "$0")" && pwd)
for tool in tmux htop btop openssl python3 curl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/bootstrap.sh bench)" >&2; exit 1; }
done
havePerf=0
if command -v perf >/dev/null && perf stat -e context-switches -x, -- true >/dev/null 2>&1; then
  havePerf=1
fi

work=$(mktemp -d)
sock="tarn-bench-$$"
daemons=()
cleanup() {
  local path
  path=$(tmux -L "$sock" display-message -p '#{socket_path}' 2>/dev/null || true)
  tmux -L "$sock" kill-server 2>/dev/null || true
  [ -n "$path" ] && rm -f "$path"
  for pid in "${daemons[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/first_url.sh"

# A simulated server for each tarn, so that its exchanges can be counted.
declare -A urls
startSim() {  # NAME NODES
  local args=(--port 0 --nodes "$2")
  [ -n "$key" ] && args+=(--api-key "$key")
  "$sim" "${args[@]}" > "$work/sim-${1//\//_}.out" 2>&1 &
  daemons+=($!)
  urls[$1]=$(firstURL "$work/sim-${1//\//_}.out" http)
}
for pair in "${tarns[@]}"; do
  for n in $nodeCounts; do startSim "${pair%%=*}/$n" "$n"; done
done

# The https case: a CA of its own signs a certificate for 127.0.0.1, and a
# private mount namespace shows tarn a copy of the system's certificates with
# that CA installed (in the bundle and, rehashed, in the folder), so that
# tarn trusts it the way it trusts a public CA: by its defaults, with no
# flag, the same for every build.
if [ "$https" = 1 ]; then
  httpsNodes=$(awk '{print $1}' <<<"$nodeCounts")
  (
    cd "$work"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj /CN=tarn-bench-ca -keyout ca.key -out ca.crt
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
      -subj /CN=127.0.0.1 -keyout front.key -out front.csr
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > front.ext
    openssl x509 -req -in front.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
      -extfile front.ext -out front.crt
    mkdir certs
    cp -a /etc/ssl/certs/. certs/
    rm -f certs/ca-certificates.crt
    cat /etc/ssl/certs/ca-certificates.crt ca.crt > certs/ca-certificates.crt
    cp ca.crt certs/tarn-bench-ca.pem
    openssl rehash certs
  ) >/dev/null 2>&1
  declare -A httpsURLs
  for pair in "${tarns[@]}"; do
    name="${pair%%=*}/${httpsNodes}-https"
    startSim "$name" "$httpsNodes"
    python3 "$here/tls_front.py" "$work/front.crt" "$work/front.key" \
      "${urls[$name]##*:}" > "$work/front-${name//\//_}.out" 2>&1 &
    daemons+=($!)
    httpsURLs[$name]=$(firstURL "$work/front-${name//\//_}.out" https)
  done
fi

envline="env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TERM=xterm-256color HOME=$work XDG_CONFIG_HOME=$work"
names=()  # pane names in table order
declare -A commands
names+=(htop btop)
commands[htop]="$envline htop"
commands[btop]="$envline btop"
for pair in "${tarns[@]}"; do
  label=${pair%%=*}
  bin=$(realpath "${pair#*=}")
  keyArg=""
  [ -n "$key" ] && keyArg="--api-key $key"
  for n in $nodeCounts; do
    names+=("$label/$n")
    commands["$label/$n"]="$envline '$bin' --url '${urls[$label/$n]}' $keyArg"
  done
  if [ "$https" = 1 ]; then
    name="$label/${httpsNodes}-https"
    names+=("$name")
    commands["$name"]="unshare -m sh -c \"mount --bind '$work/certs' /etc/ssl/certs && exec $envline '$bin' --url '${httpsURLs[$name]}' $keyArg\""
  fi
done

# Window names may not hold "." or ":"; panes are addressed by index.
first=1
declare -A pids
i=0
for name in "${names[@]}"; do
  if [ $first = 1 ]; then
    tmux -L "$sock" -f /dev/null new-session -d -s bench -x 160 -y 45 "${commands[$name]}; exec sleep 86400"
    first=0
  else
    tmux -L "$sock" new-window -d -t bench "${commands[$name]}; exec sleep 86400"
  fi
  tmux -L "$sock" pipe-pane -t "bench:$i" -o "cat > '$work/tty$i'"
  i=$((i + 1))
done

# The program a pane runs is the only child of the pane's shell.
childOf() {
  local shell kid
  shell=$(tmux -L "$sock" display-message -p -t "bench:$1" '#{pane_pid}')
  for _ in $(seq 1 200); do
    kid=$(awk '{print $1}' "/proc/$shell/task/$shell/children" 2>/dev/null || true)
    # unshare and sh exec into tarn; wait until the program is tarn itself.
    if [ -n "$kid" ] && ! grep -qE '^(unshare|sh)$' "/proc/$kid/comm" 2>/dev/null; then
      echo "$kid"
      return
    fi
    sleep 0.05
  done
  echo "no program in pane $1 (${names[$1]})" >&2
  exit 1
}
for i in "${!names[@]}"; do pids[$i]=$(childOf "$i"); done

ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
bytes() { stat -c %s "$1" 2>/dev/null || echo 0; }
rssAnon() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }
liveSwitches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches:/ {s += $2} END {print s + 0}'
}

statusBytes=$(curl -s -o /dev/null -w '%{size_download}' ${key:+-H "Authorization: Bearer $key"} \
  -H 'Content-Type: application/json' \
  -d '{"jsonrpc":"2.0","id":1,"method":"common:getNodesLatestStatus","params":{}}' \
  "${urls[${tarns[0]%%=*}/$(awk '{print $NF}' <<<"$nodeCounts")]}/api/rpc2")

# A tarn pane's exchanges since its server's counters were reset: "requests
# replyBytes statusOnly statusOnlyMaxBytes otherBytes" (statusOnly: the
# exchanges that asked for the latest statuses alone); "- - - - -" for the
# other programs.
exchangeFigures() {
  local url=${urls[$1]:-}
  [ -z "$url" ] && { echo "- - - - -"; return; }
  curl -s "$url/__sim/requests" | python3 -c '
import json, sys
log = json.load(sys.stdin)
alone = [r["reply_bytes"] for r in log
         if not r["body"].startswith("[") and "\"common:getNodesLatestStatus\"" in r["body"]]
other = sum(r["reply_bytes"] for r in log) - sum(alone)
print(len(log), sum(r["reply_bytes"] for r in log), len(alone), max(alone, default=0), other)'
}
resetSims() {
  local name
  for name in "${!urls[@]}"; do curl -s -X POST "${urls[$name]}/__sim/reset" >/dev/null; done
}

results="$work/results"  # run name cpu switches rssEnd rssPeak bytes requests replyBytes alone aloneMax other
: > "$results"
sleep "$warmup"
for run in $(seq 1 "$runs"); do
  declare -A cpu0 out0 sw0 peak
  perfPids=()
  for i in "${!names[@]}"; do
    p=${pids[$i]}
    cpu0[$i]=$(cpu "$p")
    out0[$i]=$(bytes "$work/tty$i")
    sw0[$i]=$(liveSwitches "$p")
    peak[$i]=0
    [ "$i" = 0 ] && resetSims
    if [ $havePerf = 1 ]; then
      perf stat -e context-switches -x, -o "$work/perf$i" -p "$p" -- sleep "$secs" &
      perfPids+=($!)
    fi
  done
  for _ in $(seq 1 "$secs"); do
    sleep 1
    for i in "${!names[@]}"; do
      r=$(rssAnon "${pids[$i]}")
      [ "$r" -gt "${peak[$i]}" ] && peak[$i]=$r
    done
  done
  [ ${#perfPids[@]} -gt 0 ] && wait "${perfPids[@]}"
  for i in "${!names[@]}"; do
    p=${pids[$i]}
    if [ $havePerf = 1 ]; then
      sw=$(awk -F, '/context-switches/ {print $1}' "$work/perf$i")
    else
      sw="~$(( $(liveSwitches "$p") - sw0[$i] ))"
    fi
    printf '%s %s %s %s %s %s %s %s\n' "$run" "${names[$i]}" $(( $(cpu "$p") - cpu0[$i] )) "$sw" \
      "$(rssAnon "$p")" "${peak[$i]}" $(( $(bytes "$work/tty$i") - out0[$i] )) \
      "$(exchangeFigures "${names[$i]}")" >> "$results"
  done
done

awk -v secs="$secs" -v runs="$runs" -v ticks="$ticks" -v status="$statusBytes" -v biggest="$(awk '{print $NF}' <<<"$nodeCounts")" -v interval=5 \
    -v order="${names[*]}" -v tarnNames="$(printf '%s ' "${tarns[@]%%=*}")" '
function median(list,   n, a, i, j, t) {
  n = split(list, a, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{
  approx[$2] = $4 ~ /^~/ ? "~" : ""
  sub(/^~/, "", $4)
  c[$2] = c[$2] " " $3 / ticks; s[$2] = s[$2] " " $4; r[$2] = r[$2] " " $5
  p[$2] = p[$2] " " $6; b[$2] = b[$2] " " $7
  if ($8 != "-") {
    x[$2] = x[$2] " " $8; rb[$2] = rb[$2] " " $9; al[$2] = al[$2] " " $10; am[$2] = am[$2] " " $11
    ot[$2] = ot[$2] " " ($8 - $10); ob[$2] = ob[$2] " " $12
  }
}
END {
  printf "idle %d s in 160x45 panes, median of %d run(s); one %d-node status reply: %d bytes\n", secs, runs, biggest, status
  refreshes = secs / interval
  printf "%-22s %9s %13s %14s %14s %15s %13s %13s\n", "", "cpu (s)", "ctx switches", "RssAnon KiB", "peak RssAnon", "terminal bytes", "exch/refresh", "KiB/refresh"
  n = split(order, names, " ")
  for (i = 1; i <= n; i++) {
    k = names[i]
    mc[k] = median(c[k]); ms[k] = median(s[k]); mr[k] = median(r[k]); mp[k] = median(p[k]); mb[k] = median(b[k])
    if (k in x) {
      mx[k] = median(x[k]); mrb[k] = median(rb[k]); mal[k] = median(al[k]); mam[k] = median(am[k]); mot[k] = median(ot[k]); mob[k] = median(ob[k])
      printf "%-22s %9.3f %13s %14d %14d %15d %13.2f %13.1f\n", k, mc[k], approx[k] ms[k], mr[k], mp[k], mb[k], mx[k] / refreshes, mrb[k] / refreshes / 1024
    } else {
      printf "%-22s %9.3f %13s %14d %14d %15d %13s %13s\n", k, mc[k], approx[k] ms[k], mr[k], mp[k], mb[k], "-", "-"
    }
  }
  m = split(tarnNames, ts, " ")
  for (j = 1; j <= m; j++) {
    t = ts[j]
    printf "\n%s against the goals:\n", t
    if ((t "/50") in mc) {
      printf "  cpu 50 nodes %.3f s <= htop/10 %.3f s: %s\n", mc[t "/50"], mc["htop"] / 10, mc[t "/50"] <= mc["htop"] / 10 ? "met" : "not met"
      printf "  ctx switches 50 nodes %d <= 150 a minute (%d in %d s): %s\n", ms[t "/50"] * 60 / secs, 150 * secs / 60, secs, ms[t "/50"] * 60 / secs <= 150 ? "met" : "not met"
      printf "  RssAnon 50 nodes %d KiB < htop %d KiB: %s (btop %d KiB: %s)\n", mr[t "/50"], mr["htop"], mr[t "/50"] < mr["htop"] ? "met" : "not met", mr["btop"], mr[t "/50"] < mr["btop"] ? "met" : "not met"
    }
    if ((t "/50-https") in mr)
      printf "  RssAnon https %d KiB <= 1.2 x http %d KiB: %s\n", mr[t "/50-https"], 1.2 * mr[t "/50"], mr[t "/50-https"] <= 1.2 * mr[t "/50"] ? "met" : "not met"
    for (i = 1; i <= n; i++) {
      k = names[i]
      if (index(k, t "/") != 1 || !(k in mx)) continue
      printf "  %s: %.2f exchanges a refresh <= 1: %s\n", k, mx[k] / refreshes, mx[k] <= refreshes ? "met" : "not met"
    }
    if ((t "/10000") in mc) {
      k = t "/10000"
      printf "  cpu 10,000 nodes %.3f s <= htop/4 %.3f s: %s\n", mc[k], mc["htop"] / 4, mc[k] <= mc["htop"] / 4 ? "met" : "not met"
      printf "  RssAnon 10,000 nodes %d KiB <= 3 status replies %d KiB: %s\n", mr[k], 3 * status / 1024, mr[k] <= 3 * status / 1024 ? "met" : "not met"
      # Once a minute a refresh fetches the site facts and lists too.
      printf "  10,000 nodes: %d of %d refreshes received the status reply alone (largest %.0f KiB, the reply %.0f KiB); %d fetched the site facts and lists too (once a minute, %.0f KiB in all): %s\n", mal[k], mx[k], mam[k] / 1024, status / 1024, mot[k], mob[k] / 1024, mot[k] <= int(secs / 60) + 1 && mam[k] <= status * 1.05 ? "met" : "not met"
    }
  }
}' "$results"
