#!/usr/bin/env bash
# Runs a command with a throwaway PostgreSQL cluster: made in a new temporary folder, listening on
# 127.0.0.1 only, on a free port, and named to the command by HS_TEST_POSTGRES_URL. The cluster is
# stopped and its folder removed when the command ends, however it ends.
#
#   ./scripts/with-postgres.sh ctest --preset headless -L server
#
# As root (CI) the cluster runs as the postgres user, through runuser.
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$bin/initdb" ] || { echo "with-postgres.sh: PostgreSQL's server is not installed (package postgresql)" >&2; exit 1; }
dir=$(mktemp -d /tmp/hs-pg-XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$dir"
  as=(runuser -u postgres --)
fi
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
user=$("${as[@]}" id -un)
# Trust on 127.0.0.1 only, for a cluster that lives as long as this command.
"${as[@]}" "$bin/initdb" -D "$dir/data" -U "$user" --auth=trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=on -c max_connections=200" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }
export HS_TEST_POSTGRES_URL="postgresql://$user@127.0.0.1:$port/postgres"
echo "with-postgres.sh: PostgreSQL on 127.0.0.1:$port" >&2
set +e
"$@"
status=$?
set -e
exit $status
