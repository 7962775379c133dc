#!/usr/bin/env bash
# macfmt --pseudonymise behind a real rsyslogd, as omprog runs it: 10,000
# messages sent over TCP to a daemon of the test's own (its configuration,
# spool and pid file in a temporary folder, listening on 127.0.0.1 only)
# each come out once, in order, on a line of their own, with no original
# address left, though macfmt is killed twice on the way and rsyslog starts
# it again. The configuration is the README's and the man page's. Exit status 77 (skipped) where no rsyslogd can run.
#   macfmt_rsyslog.sh MACFMT
set -euo pipefail
macfmt=${1:?usage: macfmt_rsyslog.sh MACFMT}
rsyslogd=$(command -v rsyslogd || true)
[[ -x /usr/sbin/rsyslogd ]] && rsyslogd=/usr/sbin/rsyslogd
[[ -n $rsyslogd ]] || { echo "skipped: no rsyslogd"; exit 77; }
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 77; }

work=$(mktemp -d)
daemon=
cleanup() {
  [[ -n $daemon ]] && kill "$daemon" 2>/dev/null && wait "$daemon" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  [[ -s $work/daemon.log ]] && tail -20 "$work/daemon.log" >&2
  exit 1
}

"$macfmt" --new-key "$work/key"
mkdir "$work/spool"
# A free port on the loopback address.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/rsyslog.conf" <<EOF
global(workDirectory="$work/spool")
main_queue(queue.workerThreads="1")
module(load="imtcp")
module(load="omprog")
input(type="imtcp" address="127.0.0.1" port="$port" ruleset="feed")
ruleset(name="feed") {
  action(type="omprog" binary="$macfmt --pseudonymise $work/key" template="RSYSLOG_FileFormat"
         forceSingleInstance="on" output="$work/out"
         action.resumeRetryCount="-1" action.resumeInterval="1")
}
EOF
"$rsyslogd" -N1 -f "$work/rsyslog.conf" >"$work/check.log" 2>&1 ||
  { echo "skipped: this rsyslogd refuses the configuration: $(tail -1 "$work/check.log")"; exit 77; }
"$rsyslogd" -n -f "$work/rsyslog.conf" -i "$work/rsyslogd.pid" >"$work/daemon.log" 2>&1 &
daemon=$!
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1).close()" 2>/dev/null && break
  kill -0 "$daemon" 2>/dev/null || { echo "skipped: rsyslogd did not start: $(tail -1 "$work/daemon.log")"; exit 77; }
  sleep 0.05
done

# Sends messages FIRST..LAST over one connection and waits until the output
# holds LAST lines.
send() {
  python3 - "$port" "$1" "$2" <<'EOF'
import socket, sys
port, first, last = (int(a) for a in sys.argv[1:])
with socket.create_connection(("127.0.0.1", port)) as s:
    s.sendall(b"".join(b"<13>Jan  5 05:00:00 host dhcpd: seq=%05d DHCPACK to 10.0.%d.%d (00:0c:29:%02x:%02x:%02x) "
                       b"via fe80::20c:29ff:fe%02x:%02x%02x\n"
                       % (n, n >> 8, n & 255, n >> 16, (n >> 8) & 255, n & 255, n >> 16, (n >> 8) & 255, n & 255)
                       for n in range(first, last + 1)))
EOF
  for _ in $(seq 200); do
    [[ -f $work/out ]] && (($(wc -l <"$work/out") >= $2)) && return
    sleep 0.05
  done
  fail "after message $2 the output holds $(wc -l <"$work/out" 2>/dev/null || echo no) lines"
}
# Kills the macfmt that rsyslogd runs, and waits until it is gone.
kill_filter() {
  local filter
  filter=$(pgrep -P "$daemon" -x macfmt) || fail "no macfmt under rsyslogd"
  kill -9 "$filter"
  while kill -0 "$filter" 2>/dev/null; do sleep 0.01; done
}

send 1 3000
kill_filter
send 3001 6000
kill_filter
send 6001 10000

python3 - "$work/out" <<'EOF'
import re, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
if lines[-1] != b"":
    sys.exit("the output does not end in a line break: %r" % lines[-1][-80:])
lines = lines[:-1]
pattern = re.compile(rb" dhcpd: seq=(\d{5}) DHCPACK to 10\.0\.\d+\.\d+ \(([0-9a-f:]{17})\) via fe80::([0-9a-f:]+)$")
for number, line in enumerate(lines, 1):
    match = pattern.search(line)
    if not match or int(match.group(1)) != number:
        sys.exit("line %d is %r" % (number, line[:200]))
    n = number
    if match.group(2) == b"00:0c:29:%02x:%02x:%02x" % (n >> 16, (n >> 8) & 255, n & 255):
        sys.exit("line %d keeps its address: %r" % (number, line))
if len(lines) != 10000:
    sys.exit("%d lines, not 10000" % len(lines))
EOF
echo "ok: 10,000 messages through rsyslogd and macfmt, killed twice, each once, in order, on its own line"
