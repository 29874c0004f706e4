#!/usr/bin/env python3
"""hlptool serve, as an author uses it: the page open in headless Chromium
follows the source's saves by itself.

  serve_check.py CHROMIUM HLPTOOL FIXTURE_SOURCE

The fixture (tests/preview/fixture.txt) is copied into a folder of its own
and served on a free port of 127.0.0.1. The page of its second section is
opened once; then a save that changes its text shows in that page, a save
with an undefined link puts helpc's diagnostics in its place, and a save
that repairs it brings the page back, with no load by hand. Requests for
anything but the site's own files (the source beside it, a path out of the
folder, a symbolic link in it) or under another host name are refused. A
second server stops by itself after its --max-requests; the first is
bounded by --exit-after and ended when the checks are done.

Exits 77 (skipped) when CHROMIUM is not there.
Standard library only.
"""

import http.client
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

from browser_check import SKIP, Browser

WAIT = 15  # seconds for a save to show


def start(hlptool, source, *options):
    process = subprocess.Popen([hlptool, "serve", source, "--port", "0"] + list(options),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    line = b""
    deadline = time.time() + WAIT
    while b"\n" not in line and time.time() < deadline:
        ready, _, _ = select.select([process.stderr], [], [], 1)
        if ready:
            chunk = os.read(process.stderr.fileno(), 1)
            if not chunk:
                break
            line += chunk
    found = re.search(rb"at http://127\.0\.0\.1:(\d+)/", line)
    if not found:
        process.kill()
        process.wait()
        raise RuntimeError("serve did not say where it serves: %r" % line)
    return process, int(found.group(1))


def request(port, path, host=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.putrequest("GET", path, skip_host=True)
    connection.putheader("Host", host or "127.0.0.1:%d" % port)
    connection.endheaders()
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, body


def save(path, text):
    """Saves as many editors do: a new file renamed over the old one."""
    with open(path + ".new", "w", encoding="latin-1", newline="") as f:
        f.write(text)
    os.replace(path + ".new", path)


def wait_for(browser, expression, failures, what):
    deadline = time.time() + WAIT
    while time.time() < deadline:
        try:
            if browser.evaluate(expression):
                return True
        except RuntimeError:
            pass  # the page is being replaced
        time.sleep(0.2)
    failures.append(what)
    return False


def main(argv):
    chromium, hlptool, fixture = argv[1:4]
    if not shutil.which(chromium):
        print("notice: %s is not installed (Debian's chromium); the serve check is skipped" % chromium)
        return SKIP
    folder = tempfile.mkdtemp(prefix="hlptool-serve-check-")
    source = os.path.join(folder, "guide.txt")
    text = open(fixture, encoding="latin-1", newline="").read()
    save(source, text)
    os.symlink("/etc/passwd", os.path.join(folder, "s9.html"))
    failures = []
    server, port = start(hlptool, source, "--exit-after=120")
    browser = None
    try:
        for path, host, status in (("/", None, 200), ("/s1.html", None, 200), ("/guide.txt", None, 404),
                                   ("/../guide.txt", None, 404), ("/%2e%2e/guide.txt", None, 404),
                                   ("/s9.html", None, 404), ("/", "example.com", 403),
                                   ("/", "localhost:%d" % port, 200)):
            got, _ = request(port, path, host)
            if got != status:
                failures.append("GET %s (Host %s) answers %d, not %d" % (path, host, got, status))

        # A reader of the events that goes away: the server's next sends to
        # it fail, and the server goes on.
        events = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        events.request("GET", "/events")
        events.getresponse().read(4)
        events.close()
        for _ in range(3):
            save(source, text + "\r\n")
            time.sleep(0.4)
            save(source, text)
            time.sleep(0.4)
        if server.poll() is not None or request(port, "/")[0] != 200:
            failures.append("the server does not outlive a reader of its events that went away")

        browser = Browser(shutil.which(chromium))
        browser.load("http://127.0.0.1:%d/s1.html" % port)
        if "zebra" not in browser.evaluate("document.body.innerText"):
            failures.append("the page of the second section does not show its text")
        # A mark that only this load of the page has: gone once it reloads.
        browser.evaluate("window.loadedByHand = true")

        save(source, text.replace("zebra", "okapi"))
        if wait_for(browser, "document.body.innerText.includes('okapi')", failures,
                    "the saved text does not show in the open page"):
            if browser.evaluate("window.loadedByHand === true"):
                failures.append("the page shows the new text without having been reloaded")

        save(source, text.replace("zebra", "okapi \\<No such page>"))
        if wait_for(browser, "!!document.getElementById('diagnostics')", failures,
                    "a save that does not compile does not show its diagnostics"):
            shown = browser.evaluate("document.getElementById('diagnostics').textContent")
            if "okapi \\<No such page>" not in shown:
                failures.append("the diagnostics do not show the faulty line: %r" % shown)

        save(source, text)
        wait_for(browser, "!document.getElementById('diagnostics') && document.body.innerText.includes('zebra')",
                 failures, "the repaired source does not bring the page back")
        # The browser asks for an icon of its own accord, and the stream of
        # events is cut when a page reloads: neither is a fault.
        for problem in browser.problems():
            if "events" not in problem and "favicon.ico" not in problem:
                failures.append("the page: " + problem)
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait(timeout=30)

    # A server with a bound stops by itself once it has answered that many.
    bounded, port = start(hlptool, source, "--max-requests=2", "--exit-after=60")
    request(port, "/")
    request(port, "/help.css")
    try:
        status = bounded.wait(timeout=10)
        if status != 0:
            failures.append("the bounded server ends with status %d" % status)
    except subprocess.TimeoutExpired:
        failures.append("the bounded server does not stop after its --max-requests")
        bounded.kill()
        bounded.wait()
    shutil.rmtree(folder, ignore_errors=True)

    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("serve: saves show in the open page, errors come and go, only the site's files are served")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
