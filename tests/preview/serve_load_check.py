#!/usr/bin/env python3
"""hlptool serve against clients that would stall it or fill its memory,
all at once, while an ordinary page is asked for twice a second.

  serve_load_check.py HLPTOOL FIXTURE_SOURCE [SECONDS]

The clients: 20 streams of /events and 20 of the pages' reload signal
opened and never read nor closed; 20 slow clients that send a header line
every 3 s (and come back when they are cut off); a POST of a 600 MB body; a
GET with a 200 MB body; a request whose header lines run to 400 MB; one of
500 short header lines. Every ordinary page must answer within 1 s, the
server's resident memory must stay under 64 MiB above what it held idle,
and the refusals must be 405 (a method other than GET and HEAD), 413 (a
body, unread) and 431 (headers too large). Prints the figures.
Standard library only.
"""

import http.client
import os
import socket
import statistics
import sys
import threading
import time

from serve_check import start

MIB = 1 << 20
ANSWER_WITHIN = 1.0
MEMORY_ABOVE_IDLE = 64 * MIB


def resident(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def page(port):
    """The seconds an ordinary page takes, or None when it fails."""
    begin = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        c.request("GET", "/s1.html")
        r = c.getresponse()
        body = r.read()
        c.close()
        if r.status != 200 or b"zebra" not in body:
            return None
    except OSError:
        return None
    return time.monotonic() - begin


def status_of(sock):
    """The status of whatever answer the server sent before it closed."""
    sock.settimeout(5)
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    parts = data.split(b" ", 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else None


class Clients:
    def __init__(self, port, stop):
        self.port, self.stop = port, stop
        self.host = ("Host: 127.0.0.1:%d\r\n" % port).encode()
        self.held = []
        self.statuses = {}
        self.slow_cut = 0
        self.lock = threading.Lock()

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=10)

    def hold(self, path):
        """A stream opened by a page and never read nor closed."""
        s = self.connect()
        s.sendall(b"GET " + path + b" HTTP/1.1\r\n" + self.host + b"Accept: text/event-stream\r\n\r\n")
        self.held.append(s)

    def slow(self):
        """A header line every 3 s, for as long as the check lasts."""
        while not self.stop.is_set():
            try:
                s = self.connect()
                s.sendall(b"GET /s1.html HTTP/1.1\r\n" + self.host)
                while not self.stop.wait(3):
                    s.sendall(b"X-Slow: 1\r\n")
            except OSError:
                with self.lock:
                    self.slow_cut += 1
                self.stop.wait(0.5)

    def flood(self, name, head, chunk, total):
        """`head`, then `chunk` again and again up to `total` bytes or
        until the server stops taking them; records its answer's status."""
        sent = 0
        s = self.connect()
        try:
            s.sendall(head)
            while sent < total and not self.stop.is_set():
                s.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        status = status_of(s)
        s.close()
        with self.lock:
            self.statuses[name] = (status, sent)


def main(argv):
    hlptool, fixture = argv[1:3]
    seconds = float(argv[3]) if len(argv) > 3 else 15
    import tempfile
    import shutil
    folder = tempfile.mkdtemp(prefix="hlptool-serve-load-")
    source = os.path.join(folder, "guide.txt")
    shutil.copyfile(fixture, source)
    server, port = start(hlptool, source, "--exit-after=%d" % (seconds + 60))
    failures = []
    try:
        for _ in range(5):
            page(port)
        time.sleep(0.5)
        idle = resident(server.pid)
        stop = threading.Event()
        clients = Clients(port, stop)
        for _ in range(20):
            clients.hold(b"/events")
            clients.hold(b"/generation")
        line = b"X-Big: " + b"a" * 1000 + b"\r\n"
        floods = [
            ("600 MB POST body", b"POST / HTTP/1.1\r\n" + clients.host + b"Content-Length: 600000000\r\n\r\n",
             b"b" * MIB, 600 * 1000 * 1000, 405),
            ("200 MB GET body", b"GET / HTTP/1.1\r\n" + clients.host + b"Content-Length: 200000000\r\n\r\n",
             b"b" * MIB, 200 * 1000 * 1000, 413),
            ("400 MB of headers", b"GET / HTTP/1.1\r\n" + clients.host, line * 1000, 400 * 1000 * 1000, 431),
            ("500 header lines", b"GET / HTTP/1.1\r\n" + clients.host + b"X-Many: 1\r\n" * 500 + b"\r\n",
             b"", 0, 431),
        ]
        threads = [threading.Thread(target=clients.slow, daemon=True) for _ in range(20)]
        threads += [threading.Thread(target=clients.flood, args=f[:4], daemon=True) for f in floods]
        peak = [idle]

        def watch():
            while not stop.is_set():
                try:
                    peak[0] = max(peak[0], resident(server.pid))
                except OSError:
                    return
                time.sleep(0.05)

        threads.append(threading.Thread(target=watch, daemon=True))
        for t in threads:
            t.start()
        times, failed = [], 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            t = page(port)
            if t is None:
                failed += 1
            else:
                times.append(t)
            time.sleep(0.5)
        stop.set()
        for t in threads:
            t.join(timeout=10)
        alive = server.poll() is None

        print("idle resident memory: %.1f MiB" % (idle / MIB))
        print("peak resident memory under load: %.1f MiB (%.1f MiB above idle)" % (peak[0] / MIB,
                                                                                     (peak[0] - idle) / MIB))
        if times:
            print("ordinary page: %d answers, median %.3f s, slowest %.3f s; %d without an answer"
                  % (len(times), statistics.median(times), max(times), failed))
        else:
            print("ordinary page: no answer at all in %d tries" % failed)
        print("slow clients cut off and back: %d times" % clients.slow_cut)
        for name, _, _, _, want in floods:
            status, sent = clients.statuses.get(name, (None, 0))
            print("%s: status %s after %.1f MB sent" % (name, status, sent / 1e6))
            if status != want:
                failures.append("%s answered %s, not %d" % (name, status, want))
        if failed or not times or max(times) > ANSWER_WITHIN:
            failures.append("an ordinary page did not answer within %.1f s" % ANSWER_WITHIN)
        if peak[0] - idle >= MEMORY_ABOVE_IDLE:
            failures.append("the server grew by %.1f MiB" % ((peak[0] - idle) / MIB))
        if not alive:
            failures.append("the server ended")
        for s in clients.held:
            s.close()
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
