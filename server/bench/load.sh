#!/usr/bin/env bash
# The server's load figures on this machine, against real servers on 127.0.0.1 (each started here
# on a free port and stopped at the end; every load is bounded in count and time):
#
#   server/bench/load.sh top10      wrk, 8 threads, 64 connections, 10 s: the top 10 of a board of
#                                   1,000,000 entries (SQLite), and a player's exact rank in it
#   server/bench/load.sh posts      accepted posts a second: SQLite, PostgreSQL, two servers on one
#                                   PostgreSQL (with how soon the other one shows a new best)
#   server/bench/load.sh idle       64 idle connections (HS_IDLE_CONNECTIONS) held open while wrk
#                                   reads the top 10
#
# Needs the headless build (server, board_load) and, for posts, PostgreSQL (scripts/with-postgres.sh
# is used when HS_TEST_POSTGRES_URL is not set).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/headless
server=$build/server/hopscale-server
load=$build/server/bench/board_load
what=${1:-top10}
work=$(mktemp -d /tmp/hs-load-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
start() {  # port, then server options
  local port=$1; shift
  "$server" --listen "127.0.0.1:$port" --rate 0 --player-rate 0 "$@" 2>"$work/server-$port.log" &
  pids+=($!)
  for _ in $(seq 1 600); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the server on $port did not start" >&2; cat "$work/server-$port.log" >&2; exit 1
}

case "$what" in
  top10)
    "$load" seed "sqlite:$work/board.sqlite" 1000000
    port=$(free_port)
    start "$port" --data-dir "$work"
    echo "== top 10 of 1,000,000 (wrk -t8 -c64 -d10s)"
    wrk -t8 -c64 -d10s --latency "http://127.0.0.1:$port/v1/boards/best?period=all&limit=10" | sed -n '1,20p'
    echo "== exact rank of player 500000 among 1,000,000 (wrk -t8 -c64 -d10s)"
    wrk -t8 -c64 -d10s --latency "http://127.0.0.1:$port/v1/boards/best/rank/500000?period=all" | sed -n '1,20p'
    ;;
  idle)
    "$load" seed "sqlite:$work/board.sqlite" 1000
    port=$(free_port)
    idle=${HS_IDLE_CONNECTIONS:-64}
    start "$port" --data-dir "$work"
    echo "== the top 10 with $idle idle connections open, half of them with a request never finished (wrk -t4 -c16 -d6s)"
    python3 - "$port" "$idle" <<'PY' &
import socket, sys, time
held = [socket.create_connection(("127.0.0.1", int(sys.argv[1]))) for _ in range(int(sys.argv[2]))]
for s in held[: len(held) // 2]:
    s.send(b"GET /v1/boards/best HTTP/1.1\r\nHost: x\r\n")  # a request never finished
time.sleep(8)
PY
    pids+=($!)
    sleep 0.5
    wrk -t4 -c16 -d6s --latency "http://127.0.0.1:$port/v1/boards/best?limit=10" | sed -n '1,16p'
    ;;
  posts)
    if [ -z "${HS_TEST_POSTGRES_URL:-}" ]; then exec ./scripts/with-postgres.sh "$0" posts; fi
    n=${HS_LOAD_RUNS:-400}
    port=$(free_port)
    start "$port" --data-dir "$work/sqlite" --threads 64
    echo "== SQLite: $n runs"
    "$load" posts "$n" 32 "http://127.0.0.1:$port"
    base=${HS_TEST_POSTGRES_URL%/*}
    psql "$HS_TEST_POSTGRES_URL" -qc "CREATE DATABASE hs_load_one" -qc "CREATE DATABASE hs_load_two" >/dev/null
    one=$(free_port)
    start "$one" --data-dir "$work/pg" --threads 64 --db "$base/hs_load_one"
    echo "== PostgreSQL, one server: $n runs"
    "$load" posts "$n" 32 "http://127.0.0.1:$one"
    a=$(free_port); b=$(free_port)
    cores=$(nproc); half=$(( cores / 2 > 0 ? cores / 2 : 1 ))
    start "$a" --data-dir "$work/pg2" --threads 64 --db "$base/hs_load_two" --verify-threads "$half"
    start "$b" --data-dir "$work/pg2" --threads 64 --db "$base/hs_load_two" --verify-threads "$half"
    echo "== PostgreSQL, two servers ($half verification workers each): $n runs"
    "$load" posts "$n" 32 "http://127.0.0.1:$a" "http://127.0.0.1:$b"
    ;;
  *) sed -n 2,14p "$0"; exit 2 ;;
esac
