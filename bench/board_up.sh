# Sourced by the board's benchmark scripts. board_up PORT PID TRIES waits
# until the board just started as PID answers its health check on
# 127.0.0.1:PORT: 0 once it does, 1 as soon as the process is gone or after
# TRIES checks 50 ms apart.
board_up() {
  local port=$1 pid=$2 tries=$3
  for _ in $(seq "$tries"); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
