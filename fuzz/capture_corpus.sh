#!/usr/bin/env bash
# Captures komari-sim's replies in every shape it can give (older servers,
# offsets, private sites, an administrator, malformed and failing replies)
# as seeds for the reply and frame fuzz targets.
#
#   fuzz/capture_corpus.sh KOMARI_SIM     (e.g. build/ci/tools/komari-sim/komari-sim)
#
# Rewrites fuzz/corpus/komari_replies_fuzz/sim-* and fuzz/corpus/frame_fuzz/sim-*.
# Needs curl and jq; talks to 127.0.0.1 only.
set -euo pipefail
sim=$(realpath "$1")
corpus=$(cd "$(dirname "$0")" && pwd)/corpus
replies=$corpus/komari_replies_fuzz
frames=$corpus/frame_fuzz
mkdir -p "$replies" "$frames"
rm -f "$replies"/sim-* "$frames"/sim-*
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frames: a few views over each shape's results (a view holds no NUL).
views=($'\x78\x30\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01'
       $'\x28\x0c\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f'
       $'\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1\xf0')

capture() {  # NAME SIM-FLAGS...: one simulator of three nodes, so that seeds stay small
  local name=$1
  shift
  mkfifo "$work/url"
  "$sim" --port 0 --nodes 3 "$@" </dev/null >"$work/url" 2>/dev/null &
  local pid=$!
  local url
  read -r url <"$work/url"
  rm -f "$work/url"
  local auth=()
  [ "$name" = admin ] && auth=(-H "Authorization: Bearer fuzz-key")
  rpc() {  # METHOD PARAMS: the whole reply body
    curl -s "${auth[@]}" -H 'Content-Type: application/json' \
      --data "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"$1\",\"params\":$2}" "$url/api/rpc2"
  }
  local uuid
  uuid=$(rpc common:getNodes '{}' |
    jq -r '.result // empty | if type == "array" then .[0].uuid else keys[0] end' 2>/dev/null || true)
  uuid=${uuid:-none}
  # The order gives each reply the first byte komari_replies_fuzz reads it by.
  local kind=0 call
  for call in \
    "common:getVersion|{}" "common:getMe|{}" "rpc.version|null" "rpc.methods|{}" \
    "common:getNodes|{}" "common:getNodesLatestStatus|{}" \
    "common:getNodeRecentStatus|{\"uuid\":\"$uuid\"}" \
    "common:getRecords|{\"type\":\"load\",\"uuid\":\"$uuid\",\"hours\":1,\"load_type\":\"all\",\"maxCount\":12}" \
    "common:getRecords|{\"type\":\"ping\",\"uuid\":\"$uuid\",\"hours\":1,\"maxCount\":12}" \
    "common:getPublicInfo|{}"; do
    rpc "${call%%|*}" "${call#*|}" >"$work/body"
    # Recent statuses come as a minute's worth of records: three show the shape.
    if [ $kind -eq 6 ] && jq -e '.result.records | length > 3' "$work/body" >/dev/null 2>&1; then
      jq -c '.result.records |= .[:3]' "$work/body" >"$work/trimmed" && mv "$work/trimmed" "$work/body"
    fi
    { printf "\\x$(printf %02x $kind)"; cat "$work/body"; } >"$replies/sim-$name-$kind"
    jq -c '.result' "$work/body" >"$work/result-$kind" 2>/dev/null || cp "$work/body" "$work/result-$kind"
    kind=$((kind + 1))
  done
  { printf '\x0a'; curl -s "${auth[@]}" "$url/api/public"; } >"$replies/sim-$name-public"

  local v=0 view k
  for view in "${views[@]}"; do
    {
      printf '%s\0' "$view"
      for k in 4 5 9 6 7 8; do cat "$work/result-$k"; printf '\0'; done
      printf 'common:getNodes: HTTP 401: Private site is enabled, please login first.'
    } >"$frames/sim-$name-$v"
    v=$((v + 1))
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

capture current
capture offset --time-format offset --traffic-names out-in
capture space --time-format space --load-records list
capture legacy --legacy-permission-error --no-list-clients --no-public-info-method
capture private --private-site
capture admin --api-key fuzz-key
capture malformed --fault '*=malformed' --fault public=malformed
capture noresult --fault '*=no-result'
capture nullresult --fault '*=null-result'
capture badtype --fault '*=bad-type' --fault public=bad-type
capture rpcerror --fault '*=rpc:-32601:method not found'
capture http500 --fault '*=http:500' --fault public=http:500
# Faulty shapes give the same body for every method: keep one of each.
md5sum "$replies"/sim-* "$frames"/sim-* | sort | awk 'seen[$1]++ { print $2 }' | xargs -r rm
du -sh "$replies" "$frames"
