"""A small HTTP server for the browser checks: the files of a folder, from
127.0.0.1, with HTTP range requests (RFC 9110: one range, several as
multipart/byteranges, a suffix range) or without them (every request the
whole file, as a server that ignores Range answers), counting the bytes it
sends (headers and bodies) and the requests it answers.

    server = Server(root, ranges=True)
    server.url("index.html"); server.reset(); ...; server.sent; server.close()

Standard library only.
"""

import http.server
import os
import re
import threading
import urllib.parse

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
         ".css": "text/css", ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png"}


class Server:
    def __init__(self, root, ranges=True):
        self.root = os.path.abspath(root)
        self.ranges = ranges
        self.lock = threading.Lock()
        self.sent = 0
        self.requests = []  # (path, Range header or None, status, bytes sent)
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def send(self, status, headers, body):
                head = "HTTP/1.1 %d %s\r\n" % (status, self.responses.get(status, ("",))[0])
                for name, value in headers:
                    head += "%s: %s\r\n" % (name, value)
                data = head.encode("latin-1") + b"\r\n" + (body if self.command != "HEAD" else b"")
                self.wfile.write(data)
                with owner.lock:
                    owner.sent += len(data)
                    owner.requests.append((self.path, self.headers.get("Range"), status, len(data)))

            def do_HEAD(self):
                self.do_GET()

            def do_GET(self):
                path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
                full = os.path.realpath(os.path.join(owner.root, path or "index.html"))
                if not full.startswith(owner.root + os.sep) or not os.path.isfile(full):
                    self.send(404, [("Content-Length", "0")], b"")
                    return
                size = os.path.getsize(full)
                kind = TYPES.get(os.path.splitext(full)[1], "application/octet-stream")
                common = [("Content-Type", kind), ("Cache-Control", "no-store")]
                wanted = self.headers.get("Range")
                if not owner.ranges or not wanted:
                    with open(full, "rb") as f:
                        body = f.read() if self.command != "HEAD" else b""
                    extra = [("Accept-Ranges", "bytes")] if owner.ranges else []
                    self.send(200, common + extra + [("Content-Length", str(size))], body)
                    return
                spans = parse_ranges(wanted, size)
                if spans is None:
                    self.send(200, common + [("Content-Length", str(size))], open(full, "rb").read())
                    return
                if not spans:
                    self.send(416, [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")], b"")
                    return
                with open(full, "rb") as f:
                    def part(a, b):
                        f.seek(a)
                        return f.read(b - a + 1)
                    if len(spans) == 1:
                        a, b = spans[0]
                        body = part(a, b)
                        self.send(206, common + [("Content-Range", "bytes %d-%d/%d" % (a, b, size)),
                                                 ("Content-Length", str(len(body)))], body)
                        return
                    boundary = "helpc-byteranges"
                    body = b""
                    for a, b in spans:
                        body += ("\r\n--%s\r\nContent-Type: %s\r\nContent-Range: bytes %d-%d/%d\r\n\r\n"
                                 % (boundary, kind, a, b, size)).encode("latin-1") + part(a, b)
                    body += ("\r\n--%s--\r\n" % boundary).encode("latin-1")
                    self.send(206, [("Content-Type", "multipart/byteranges; boundary=" + boundary),
                                    ("Cache-Control", "no-store"), ("Content-Length", str(len(body)))], body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, name=""):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], name)

    def reset(self):
        with self.lock:
            self.sent = 0
            self.requests = []

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def parse_ranges(header, size):
    """The byte spans of a Range header as (first, last) pairs, clipped to
    the file; [] when none can be satisfied; None when the header is not
    a bytes range (the whole file is then sent)."""
    m = re.fullmatch(r"\s*bytes\s*=\s*(.+)", header)
    if not m:
        return None
    spans = []
    for item in m.group(1).split(","):
        item = item.strip()
        r = re.fullmatch(r"(\d*)-(\d*)", item)
        if not r or (r.group(1) == "" and r.group(2) == ""):
            return None
        if r.group(1) == "":
            n = int(r.group(2))
            if n == 0:
                continue
            spans.append((max(0, size - n), size - 1))
        else:
            a = int(r.group(1))
            b = int(r.group(2)) if r.group(2) else size - 1
            if b < a:
                return None
            if a < size:
                spans.append((a, min(b, size - 1)))
    return spans
