#!/usr/bin/env bash
# Runs the page's SQL on a real MariaDB server: every statement of the SQL cheat sheet, and the
# MyBatis fill-in's output beside the same statement with its values bound (page/server-tests/).
#
# The server is a private one: a fresh data folder in a temporary folder, a Unix socket there and
# no network, run as the current user. It is stopped and the folder removed however the tests
# end. Needs Debian's mariadb-server package and the page's npm packages (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/node-env.sh

# mariadbd lives in /usr/sbin, which a non-root PATH may lack.
find_tool() {
  command -v "$1" 2>/dev/null || { [ -x "/usr/sbin/$1" ] && echo "/usr/sbin/$1"; } || {
    echo "tests/sql: $1 not found; install Debian's mariadb-server package" >&2
    return 1
  }
}
install_db=$(find_tool mariadb-install-db)
mariadbd=$(find_tool mariadbd)
admin=$(find_tool mariadb-admin)

work=$(mktemp -d "${TMPDIR:-/tmp}/kitbench-sql.XXXXXX")
socket=$work/mariadb.sock
server_pid=

stop_server() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid" 2>/dev/null || true
    # InnoDB shuts down in a second or two; a server that hangs is killed after a minute.
    for _ in $(seq 600); do
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Root may only run the server as root when it says so.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(--user=root)

# --no-defaults: nothing of the machine's own MariaDB set-up (its socket, port, logs) is used.
if ! "$install_db" --no-defaults "${as_user[@]}" --datadir="$work/data" \
  --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
  >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "tests/sql: mariadb-install-db failed" >&2
  exit 1
fi

"$mariadbd" --no-defaults "${as_user[@]}" --datadir="$work/data" --socket="$socket" \
  --skip-networking --pid-file="$work/mariadb.pid" --log-error="$work/error.log" --tmpdir="$work" \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
  --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 \
  --max-connections=20 --table-open-cache=400 --open-files-limit=2048 &
server_pid=$!

# Ready once it answers on its socket; the deadline only guards against a server that never does.
ready=
for _ in $(seq 1200); do
  if "$admin" --no-defaults --socket="$socket" --user=root ping >/dev/null 2>&1; then
    ready=1
    break
  fi
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$ready" ]; then
  cat "$work/error.log" >&2 || true
  echo "tests/sql: the MariaDB server did not answer on $socket within 120 s" >&2
  exit 1
fi

cd page
MARIADB_SOCKET=$socket npx vitest run --config vitest.server.config.ts
