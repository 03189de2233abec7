# What the web build's scripts share; sourced by scripts/test-web.sh and scripts/measure-web.sh
# after `here` is set: Node's settings, a work folder removed at exit, and serve_site.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# serve_site ROOT: serves ROOT on 127.0.0.1 at a free-looking port, set in $port, once it answers.
serve_site() {
  port=$((20000 + RANDOM % 20000))
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$1" > "$work/server.log" 2>&1 &
  server=$!
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
    sleep 0.1
  done
}
