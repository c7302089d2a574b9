#!/usr/bin/env bash
# Whether a client binary lets SENVO_BACKEND_URL replace its backend. The client starts with a
# session stored by an earlier version (in the preference store, which it moves into the
# keyring), so it asks the backend for the user at once; two listeners tell where it went.
#   backend-override.sh BINARY ignored PORT   the build's own backend is https://127.0.0.1:PORT:
#                                             it must get the request, the variable's none
#   backend-override.sh BINARY honoured       the variable's address must get the request
# Runs inside scripts/testenv/run-with.sh --display --keyring.
set -euo pipefail
binary=${1:?client binary}
expect=${2:?ignored or honoured}
configured_port=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work="$SENVO_TEST_ROOT/override"
mkdir -p "$work"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

listen() { # name port
  python3 "$here/backend_listener.py" --port "$2" --port-file "$work/$1.port" --log "$work/$1.log" &
  pids+=($!)
  for _ in $(seq 100); do [[ -s "$work/$1.port" ]] && return; sleep 0.05; done
  echo "listener $1 did not start on port $2"; exit 1
}

listen environment 0
if [[ "$expect" == ignored ]]; then
  listen configured "${configured_port:?the port of the backend built in}"
fi

mkdir -p "$XDG_CONFIG_HOME/Senvo"
cat >"$XDG_CONFIG_HOME/Senvo/senvo.conf" <<'CONF'
[General]
senvo_app_credentials_v1.senvo_auth_session="{\"id\":\"session-1\",\"token\":\"token-1\",\"expires_at\":\"2099-01-01T00:00:00.000Z\"}"
CONF

SENVO_BACKEND_URL="http://127.0.0.1:$(cat "$work/environment.port")" "$binary" >"$work/client.log" 2>&1 &
client=$!
pids+=($client)

if [[ "$expect" == ignored ]]; then reached=configured; else reached=environment; fi
for _ in $(seq 300); do
  [[ -s "$work/$reached.log" ]] && break
  kill -0 $client 2>/dev/null || { echo "client exited early:"; cat "$work/client.log"; exit 1; }
  sleep 0.1
done
[[ -s "$work/$reached.log" ]] || {
  echo "the $reached backend was never asked; client log:"; cat "$work/client.log"; exit 1; }
echo "$reached backend was asked: $(head -1 "$work/$reached.log")"

if [[ "$expect" == ignored ]]; then
  sleep 1 # room for a request that should not come
  if [[ -s "$work/environment.log" ]]; then
    echo "the client went to SENVO_BACKEND_URL:"; cat "$work/environment.log"; exit 1
  fi
  echo "SENVO_BACKEND_URL was ignored"
else
  grep -q "^GET /auth/v1/user " "$work/environment.log" || {
    echo "unexpected request:"; cat "$work/environment.log"; exit 1; }
fi
