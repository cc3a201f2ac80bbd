#!/usr/bin/env bash
# The board's package as shipped: the service's command line (taken from
# packaging/corvanet-board.service, its paths and ports moved into a scratch
# folder) and the nginx example in front of it (its TLS left out), both
# started without systemd on 127.0.0.1. Two clients reach the board through
# the front from addresses of their own (127.0.0.2 and 127.0.0.3): the one
# that submits as fast as it can is refused with 429, the other is not, as
# each has their own rate; /metrics is not passed through the front and is
# answered on the board's own address.
#
#   behind_nginx_test.sh CORVANET_BOARD SOURCE_DIR
set -euo pipefail
board=$1
source_dir=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- board:" >&2; cat "$work/board.log" >&2 || true
  echo "--- nginx:" >&2; cat "$work/nginx/error.log" >&2 || true
  exit 1
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
board_port=$(free_port)
metrics_port=$(free_port)
front_port=$(free_port)
plain_port=$(free_port)

# The unit's command line, word by word, with this build and scratch paths.
command=$(sed -n 's/^ExecStart=//p' "$source_dir/packaging/corvanet-board.service")
[[ -n $command ]] || fail "no ExecStart in the unit"
command=${command//\/usr\/bin\/corvanet-board/$board}
command=${command//\/var\/lib\/corvanet-board/$work}
command=${command//\/usr\/share\/corvanet-board\/web/$work/web}
mkdir -p "$work/web"
command=${command//127.0.0.1:8019/127.0.0.1:$board_port}
command=${command//127.0.0.1:8020/127.0.0.1:$metrics_port}
read -ra args <<<"$command"
"${args[@]}" 2>"$work/board.log" &
pids+=($!)

# The example front, listening in plain HTTP where it would take TLS.
mkdir -p "$work/nginx"
chmod 0777 "$work/nginx"
sed -e "s/listen 443 ssl http2;/listen 127.0.0.1:$front_port;/" -e '/ssl_/d' \
    -e "s/listen 80;/listen 127.0.0.1:$plain_port;/" -e "s/127.0.0.1:8019/127.0.0.1:$board_port/" \
    -e "s|/var/cache/nginx/corvanet-board|$work/nginx/cache|" \
    "$source_dir/packaging/nginx-corvanet-board.conf" >"$work/nginx/front.conf"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    include $work/nginx/front.conf;
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>>"$work/nginx/error.log" &
pids+=($!)

up() { curl -s -o /dev/null -w '%{http_code}' --max-time 5 "$@" || true; }
for _ in $(seq 100); do
  [[ $(up "http://127.0.0.1:$front_port/healthz") == 200 ]] && break
  sleep 0.1
done
[[ $(up "http://127.0.0.1:$front_port/healthz") == 200 ]] || fail "the board did not answer through the front"

submit() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 --interface "$1" -X POST --data-binary x \
             "http://127.0.0.1:$front_port/api/v1/runs"; }
# The first client sends as fast as it can: its first ones reach the
# replay's parser (400 for this body), then it is held back.
codes=()
for _ in $(seq 14); do codes+=("$(submit 127.0.0.2)"); done
echo "127.0.0.2: ${codes[*]}"
[[ ${codes[0]} == 400 ]] || fail "the first submission was not taken: ${codes[*]}"
[[ " ${codes[*]} " == *" 429 "* ]] || fail "a client sending as fast as it can was never held back: ${codes[*]}"
# The second client has a rate of its own.
second=$(submit 127.0.0.3)
echo "127.0.0.3: $second"
[[ $second == 400 ]] || fail "another client was held back by the first one's rate: $second"

[[ $(up "http://127.0.0.1:$front_port/metrics") == 404 ]] || fail "/metrics passed through the front"
[[ $(up "http://127.0.0.1:$metrics_port/metrics") == 200 ]] || fail "/metrics not on the board's own address"
echo "ok"
