#!/usr/bin/env python3
"""hlptool serve, as an author uses it: the pages open in headless Chromium
follow the source's saves by themselves, and keep showing while the text
is unfinished.

  serve_check.py CHROMIUM HLPTOOL FIXTURE_SOURCE

The fixture (tests/preview/fixture.txt) is copied into a folder of its own
and served on a free port of 127.0.0.1. The page of its second section is
opened once; then a save that changes its text shows in that page; a save
with a link to a page not written yet, and then one with LF line ends,
keep that page with a banner that quotes helpc's report (the error with
its line, and for the LF source helpc's hint); a save that repairs it
takes the banner away, with no load by hand. Eight tabs of the one browser
all load and all follow a save. A source that never compiled shows the
report's page with its stylesheet. At 360 pixels wide neither the banner
nor the report's page scrolls sideways, and no page has a failed load.
Requests for anything but the site's own files (the source beside it, a
path out of the folder, a symbolic link in it) or under another host name
are refused. A second server stops by itself after its --max-requests;
the first is bounded by --exit-after and ended when the checks are done.

Exits 77 (skipped) when CHROMIUM is not there.
Standard library only.
"""

import http.client
import json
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


NARROW = 360
TABS = 8
# No page scrolls sideways: only a block inside its own box may.
NO_SIDEWAYS = "document.documentElement.scrollWidth <= document.documentElement.clientWidth"


def to_lf(text):
    return text.replace("\r\n", "\n")


def check_narrow(browser, failures, what):
    browser.width(NARROW, 640)
    if not browser.evaluate(NO_SIDEWAYS):
        failures.append("%s scrolls sideways at %d px: %s wide" % (
            what, NARROW, browser.evaluate("document.documentElement.scrollWidth")))
    browser.width(800)


REPORT = "((document.querySelector('.live-report') || {}).textContent || '')"


def report(browser):
    return browser.evaluate(REPORT)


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
    server, port = start(hlptool, source, "--exit-after=200")
    browser = None
    try:
        for path, host, status in (("/", None, 200), ("/s1.html", None, 200), ("/guide.txt", None, 404),
                                   ("/../guide.txt", None, 404), ("/%2e%2e/guide.txt", None, 404),
                                   ("/s9.html", None, 404), ("/", "example.com", 403),
                                   ("/", "localhost:%d" % port, 200), ("/generation", None, 200)):
            got, _ = request(port, path, host)
            if got != status:
                failures.append("GET %s (Host %s) answers %d, not %d" % (path, host, got, status))

        # A reader that goes away before its answer: the server goes on.
        gone = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        gone.request("GET", "/s1.html")
        gone.close()
        if server.poll() is not None or request(port, "/")[0] != 200:
            failures.append("the server does not outlive a reader that went away")

        browser = Browser(shutil.which(chromium))
        page = "http://127.0.0.1:%d/s1.html" % port
        browser.load(page)
        if "zebra" not in browser.evaluate("document.body.innerText"):
            failures.append("the page of the second section does not show its text")
        # A mark that only this load of the page has: gone once it reloads.
        browser.evaluate("window.loadedByHand = true")

        save(source, text.replace("zebra", "okapi"))
        if wait_for(browser, "document.body.innerText.includes('okapi')", failures,
                    "the saved text does not show in the open page"):
            if browser.evaluate("window.loadedByHand === true"):
                failures.append("the page shows the new text without having been reloaded")

        # Unfinished text: the page stays, under helpc's report.
        unfinished = (("a link to a page not written yet", text.replace("zebra", "okapi \\<No such page>"),
                       ["okapi \\<No such page>", " at line "]),
                      ("LF line ends", to_lf(text.replace("zebra", "okapi")),
                       ["end in LF alone", "No sections", "lines must end in CR LF"]))
        for what, saved, shown in unfinished:
            save(source, saved)
            if not wait_for(browser, REPORT + ".includes(%s)" % json.dumps(shown[0]), failures,
                            "a save with %s does not show helpc's report" % what):
                continue
            got = report(browser)
            for part in shown:
                if part not in got:
                    failures.append("with %s the report lacks %r: %r" % (what, part, got))
            if "okapi" not in browser.evaluate("document.querySelector('main').innerText"):
                failures.append("with %s the last good page is not shown under the report" % what)
            check_narrow(browser, failures, "the page with %s" % what)

        save(source, text)
        wait_for(browser, "!document.querySelector('.live-report') && document.body.innerText.includes('zebra')",
                 failures, "the repaired source does not bring the page back")

        # Every tab of one browser loads and follows a save: no open page
        # holds one of the browser's few connections to the server.
        tabs = [browser.tab(page) for _ in range(TABS)]
        deadline = time.time() + WAIT
        loaded = []
        while time.time() < deadline and len(loaded) < TABS:
            loaded = [t for t in tabs if browser.evaluate("document.readyState === 'complete' && "
                                                          "document.body.innerText.includes('zebra')", session=t)]
            time.sleep(0.2)
        if len(loaded) < TABS:
            failures.append("only %d of %d tabs of one browser load" % (len(loaded), TABS))
        save(source, text.replace("zebra", "gnu"))
        deadline = time.time() + WAIT
        followed = []
        while time.time() < deadline and len(followed) < TABS:
            followed = []
            for t in tabs:
                try:
                    if browser.evaluate("document.body.innerText.includes('gnu')", session=t):
                        followed.append(t)
                except RuntimeError:
                    pass  # the page is being replaced
            time.sleep(0.2)
        if len(followed) < TABS:
            failures.append("only %d of %d tabs follow a save" % (len(followed), TABS))
        # The browser asks for an icon of its own accord, and a page's asking
        # for the generation is cut when it reloads: neither is a fault.
        for problem in browser.problems():
            if "generation" not in problem and "favicon.ico" not in problem:
                failures.append("the page: " + problem)
    finally:
        if browser:
            browser.close()
        server.terminate()
        server.wait(timeout=30)

    # A source that never compiled: the report's page, whole, with its
    # stylesheet, at 360 px.
    save(source, to_lf(text))
    never, port = start(hlptool, source, "--exit-after=60")
    browser = Browser(shutil.which(chromium))
    try:
        browser.load("http://127.0.0.1:%d/s1.html" % port)
        got = report(browser)
        for part in ("does not compile", "No sections", "end in LF alone"):
            if part not in browser.evaluate("document.body.innerText"):
                failures.append("the page of a source that never compiled lacks %r: %r" % (part, got))
        if not browser.evaluate("(function () { var e = document.querySelector('.live-report');"
                                " return !!e && getComputedStyle(e).borderBottomStyle === 'solid'; })()"):
            failures.append("the page of a source that never compiled has no stylesheet")
        check_narrow(browser, failures, "the page of a source that never compiled")
        for problem in browser.problems():
            if "favicon.ico" not in problem:
                failures.append("the page of a source that never compiled: " + problem)
    finally:
        browser.close()
        never.terminate()
        never.wait(timeout=30)
    save(source, text)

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
    print("serve: saves show in every open tab, unfinished text keeps the pages under helpc's report, "
          "only the site's files are served")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
