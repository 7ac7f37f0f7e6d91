# Sourced by the bench scripts: firstURL OUT SCHEME prints the first
# SCHEME://127.0.0.1:PORT that a daemon (komari-sim, the TLS front) writes to
# the file OUT, waiting up to ten seconds for it; without one it says so and
# ends the script.
firstURL() {
  local out=$1 scheme=$2 url=""
  for _ in $(seq 1 200); do
    url=$(grep -o "$scheme://127\.0\.0\.1:[0-9]*" "$out" | head -n 1 || true)
    [ -n "$url" ] && { echo "$url"; return; }
    sleep 0.05
  done
  echo "no URL in $out: $(cat "$out")" >&2
  exit 1
}
