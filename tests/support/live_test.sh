# What the tests that capture from live sources start from, sourced by them
# with WORK_PREFIX set: a folder of their own (work) that a trap removes with
# the senders below, fail, a board settings file, and the live sources on
# 127.0.0.1 themselves.
work=$(mktemp -d "/tmp/$WORK_PREFIX-XXXXXX")
server=
sender=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  [ -n "$sender" ] && kill "$sender" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/web" "$work/tmp" "$work/config"
echo qm5 >"$work/config/dll.conf"

settings() {  # NAME OPTION...: a settings file of the board with those options
  local file=$work/$1.ini
  shift
  { printf '[mci]\nvorqm5=qm5\noverlay=overlay\n[qm5]\ntimeout=20\n'; printf '%s\n' "$@"; } >"$file"
  echo "$file"
}

# The red of the top left pixel of each PNG or PPM file, one line each.
reds() { python3 "$(dirname "${BASH_SOURCE[0]}")/top_left_red.py" "$@"; }

# WEB_FOLDER REQUEST_LOG: an HTTP server of the folder that writes one line to
# the log for each request it answers; sets server (its PID), url_base and
# requests (a function counting the lines).
start_counting_http_server() {
  local folder=$1 log=$2 portfile
  portfile=$(mktemp)
  python3 - "$folder" "$log" >"$portfile" 2>/dev/null <<'PY' &
import functools, http.server, sys
log = open(sys.argv[2], 'a', buffering=1)
class Counting(http.server.SimpleHTTPRequestHandler):
    def log_request(self, code='-', size='-'):
        log.write(self.path + '\n')
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Counting, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
PY
  server=$!
  for _ in $(seq 50); do [ -s "$portfile" ] && break; sleep 0.1; done
  url_base=http://127.0.0.1:$(cat "$portfile")
  rm -f "$portfile"
  counted_requests=$log
  requests() { if [ -e "$counted_requests" ]; then wc -l <"$counted_requests"; else echo 0; fi; }
}

# An MPEG-TS sender that takes one TCP client and ends when it leaves; sets
# sender (its PID) and port.
start_single_client_tcp_sender() {
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  ffmpeg -v error -re -f lavfi -i testsrc2=size=160x120:rate=25 -c:v mpeg2video -f mpegts \
    "tcp://127.0.0.1:$port?listen=1" </dev/null 2>/dev/null &
  sender=$!
  for _ in $(seq 50); do ss -ltn 2>/dev/null | grep -q "127.0.0.1:$port " && break; sleep 0.1; done
}
