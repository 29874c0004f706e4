#!/usr/bin/env python3
"""The web sites of hlptool html, in a real browser: headless Chromium,
driven over its DevTools protocol (on a pipe, no network port).

  browser_check.py CHROMIUM FIXTURE_SITE SITE... [--screenshot=OUT.png] [--axe=AXE.JS]

Every page of every site loads without a console error, a script exception
or a failed load, every link on it (<a href>, <link href>, <script src>)
leads to a file that exists, and at 400 pixels wide no page scrolls
sideways: only a laid-out block (pre.art) may, inside its own box. On a
screenshot of the fixture's first page (tests/preview/fixture.txt) the rows
that the page colours from the left edge show their colours, the rest of
the screen is the page's black and the bar above is light grey: colours of
regions are compared, never fonts. search.html?q=caret on the last site
lists exactly the pages whose text holds the word "caret", marked; the
arrow keys lead to the next and the previous page; with scripts off every
page still shows its text and the search page says why it cannot search.
Printed, a page is dark on white, and the text of every palette colour on
no background stands at a contrast of 4.5 to 1 or more. With --axe, axe-core finds no violation on any page of the last site, at
800 and at 400 pixels, but the contrast of the author's own colours (the
cells of the pages' text).

Exits 77 (skipped) when CHROMIUM is not there. Standard library only.
"""

import base64
import html
import json
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

SKIP = 77
TIMEOUT = 60


class Browser:
    def __init__(self, chromium):
        self.profile = tempfile.mkdtemp(prefix="hlptool-chromium-")
        self.log = open(os.path.join(self.profile, "stderr.log"), "wb")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = [
            "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + self.profile, "--remote-debugging-pipe",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pipes():  # the protocol's pipe: the browser reads fd 3, writes fd 4
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, preexec_fn=pipes, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable", session=True)
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": 800, "height": 400, "deviceScaleFactor": 1, "mobile": False}, session=True)

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def message(self):
        while b"\0" not in self.buffer:
            ready, _, _ = select.select([self.from_browser], [], [], TIMEOUT)
            if not ready:
                raise RuntimeError("the browser did not answer in %d s" % TIMEOUT)
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser ended; its log:\n" + open(self.log.name, errors="replace").read())
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, params=None, session=False):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            request["sessionId"] = self.session if session is True else session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        while True:
            m = self.message()
            if m.get("id") == self.next_id:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m["result"]
            self.events.append(m)

    def wait_for(self, method):
        for i, m in enumerate(self.events):
            if m.get("method") == method:
                del self.events[: i + 1]
                return m
        while True:
            m = self.message()
            if m.get("method") == method:
                return m
            self.events.append(m)

    def problems(self):
        """The console errors, exceptions and failed loads since the last call."""
        found = []
        for m in self.events:
            method, p = m.get("method"), m.get("params", {})
            if method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                found.append("console: " + " ".join(str(a.get("value", a.get("description"))) for a in p["args"]))
            elif method == "Runtime.exceptionThrown":
                found.append("exception: " + p["exceptionDetails"].get("text", ""))
            elif method == "Log.entryAdded" and p["entry"].get("level") == "error":
                found.append("log: " + p["entry"].get("text", "") + " " + p["entry"].get("url", ""))
        self.events = []
        return found

    def tab(self, url):
        """Another tab of the same browser opened on `url`: its session."""
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        return self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def load(self, url):
        self.events = []
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_for("Page.loadEventFired")

    def width(self, width, height=400):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False}, session=True)

    def key(self, key, code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": key,
                                                 "windowsVirtualKeyCode": code}, session=True)

    def evaluate(self, expression, wait=False, session=True):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": wait},
                      session=session)
        if "exceptionDetails" in r:
            raise RuntimeError("the script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")


def file_url(site, name):
    return "file://" + urllib.parse.quote(os.path.join(os.path.abspath(site), name))


def decode_png(data):
    """The pixels of a PNG of 8-bit RGB or RGBA, as rows of (r, g, b)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "PNG of depth %d, colour type %d" % (depth, colour)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return rows


def share(pixels, x0, x1, y0, y1, colour):
    """The share of the region's pixels that are exactly `colour`."""
    region = [pixels[y][x] for y in range(int(y0), int(y1)) for x in range(int(x0), int(x1))]
    return sum(1 for p in region if p == colour) / len(region), max(set(region), key=region.count)


def hex_colour(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


# What scrolls sideways at the present width: the page itself, or a block
# other than a laid-out one that is wider than its box.
OVERFLOW = """(() => {
  const found = [], root = document.documentElement;
  if (root.scrollWidth > root.clientWidth) found.push('the page is ' + root.scrollWidth + ' px wide');
  for (const e of document.querySelectorAll('body *')) {
    if (e.closest('pre.art') || getComputedStyle(e).display === 'inline') continue;
    if (e.scrollWidth > e.clientWidth + 1) found.push(e.tagName.toLowerCase() + '.' + e.className + ' is ' +
                                                     e.scrollWidth + ' px wide in ' + e.clientWidth);
  }
  return found;
})()"""


def check_site(browser, site, failures):
    pages = sorted(f for f in os.listdir(site) if f.endswith(".html"))
    for width in (800, 400):
        browser.width(width)
        for name in pages:
            browser.load(file_url(site, name))
            for problem in browser.problems():
                failures.append("%s/%s: %s" % (site, name, problem))
            if width == 400:
                for problem in browser.evaluate(OVERFLOW):
                    failures.append("%s/%s at 400 px: %s" % (site, name, problem))
                continue
            links = browser.evaluate("JSON.stringify([...document.querySelectorAll('a[href], link[href], "
                                     "script[src]')].map(e => e.href || e.src))")
            for href in json.loads(links):
                target = urllib.parse.urlparse(href)
                path = urllib.parse.unquote(target.path)
                if target.scheme != "file" or not os.path.isfile(path):
                    failures.append("%s/%s: the link %s leads to no file" % (site, name, href))
    browser.width(800)
    return len(pages)


def page_texts(site):
    """Each section page's file name and the text of its <main>, as the
    browser shows it (markup gone, entities read)."""
    texts = {}
    for name in os.listdir(site):
        if re.fullmatch(r"s\d+\.html", name):
            main = re.search(r"<main>(.*)</main>", open(os.path.join(site, name), encoding="utf-8").read(), re.S)
            texts[name] = html.unescape(re.sub(r"<[^>]*>", "", main.group(1)))
    return texts


def check_search(browser, site, failures):
    # The search finds words: "caret" as a word of its own, A to Z folded.
    expected = sorted(n for n, t in page_texts(site).items() if "caret" in re.split(r"[^a-z0-9\u0080-\uffff]+", t.lower()))
    if not expected:
        failures.append("%s: no page holds 'caret' to search for" % site)
    browser.load(file_url(site, "search.html") + "?q=caret")
    found = browser.evaluate("[...document.querySelectorAll('#results li > a')].map(a => a.getAttribute('href'))")
    marks = browser.evaluate("[...document.querySelectorAll('#results mark')].map(m => m.textContent.toLowerCase())")
    summary = browser.evaluate("document.getElementById('summary').textContent")
    if sorted(found) != expected:
        failures.append("search for caret: lists %s, not %s" % (sorted(found), expected))
    if len(marks) < len(expected) or set(marks) != {"caret"}:
        failures.append("search for caret: the marked words are %s" % marks)
    if summary != "%d pages hold \u201ccaret\u201d." % len(expected):
        failures.append("search for caret: the summary says %r" % summary)
    # A search from the box of a page, as a reader makes it.
    browser.load(file_url(site, "s1.html"))
    browser.evaluate("document.getElementById('q').value = 'no such wordzz'; "
                     "document.querySelector('form[role=search]').requestSubmit()")
    browser.wait_for("Page.loadEventFired")
    summary = browser.evaluate("document.getElementById('summary').textContent")
    if summary != "No page holds all of \u201cno such wordzz\u201d.":
        failures.append("search from a page's box: the summary says %r" % summary)
    browser.problems()


def check_keys(browser, site, failures):
    browser.load(file_url(site, "s1.html"))
    for key, code, page in (("ArrowRight", 39, "s2.html"), ("ArrowLeft", 37, "s1.html")):
        browser.key(key, code)
        browser.wait_for("Page.loadEventFired")
        at = browser.evaluate("location.pathname.split('/').pop()")
        if at != page:
            failures.append("the key %s leads to %s, not %s" % (key, at, page))


def check_without_scripts(browser, site, failures):
    browser.call("Emulation.setScriptExecutionDisabled", {"value": True}, session=True)
    try:
        texts = page_texts(site)
        for name in ("s1.html", "index.html", "search.html"):
            browser.load(file_url(site, name))
            shown = browser.evaluate("document.body.innerText")
            links = browser.evaluate("document.querySelectorAll('footer a[rel=up]').length")
            if name in texts and " ".join(texts[name].split()[:8]) not in " ".join(shown.split()):
                failures.append("without scripts, %s does not show its text" % name)
            if name != "index.html" and links != 1:
                failures.append("without scripts, %s has no link to the contents at the bottom" % name)
        if "Searching needs scripts" not in shown:
            failures.append("without scripts, search.html does not say that it needs them")
    finally:
        browser.call("Emulation.setScriptExecutionDisabled", {"value": False}, session=True)


def contrast_on_white(rgb):
    """WCAG's contrast of an (r, g, b) colour against white."""
    def channel(v):
        x = v / 255.0
        return x / 12.92 if x <= 0.04045 else ((x + 0.055) / 1.055) ** 2.4
    luminance = 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2])
    return 1.05 / (luminance + 0.05)


def check_print(browser, site, failures):
    browser.call("Emulation.setEmulatedMedia", {"media": "print"}, session=True)
    try:
        browser.load(file_url(site, "s1.html"))
        looks = browser.evaluate("[getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color,"
                                 " getComputedStyle(document.querySelector('footer')).display,"
                                 " getComputedStyle(document.querySelector('header nav')).display]")
        if looks != ["rgb(255, 255, 255)", "rgb(0, 0, 0)", "none", "none"]:
            failures.append("printed, a page has background, colour, footer and bar %s" % looks)
        # Text of every palette colour on no background (b0), as the page's
        # cells hold it: printed on white at a contrast of 4.5 to 1 or more.
        colours = browser.evaluate(
            "Array.from({length: 16}, (_, f) => { const s = document.createElement('span');"
            " s.className = 'f' + f + ' b0'; s.textContent = 'x'; document.querySelector('main pre').appendChild(s);"
            " return getComputedStyle(s).color; })")
        for f, colour in enumerate(colours):
            rgb = [int(v) for v in colour[colour.index("(") + 1:colour.index(")")].split(",")[:3]]
            if contrast_on_white(rgb) < 4.5:
                failures.append("printed, text of colour %d on white is %s, a contrast of %.2f" %
                                (f, colour, contrast_on_white(rgb)))
    finally:
        browser.call("Emulation.setEmulatedMedia", {"media": ""}, session=True)


# The violations axe-core finds on the page, but for the contrast of the
# author's own colours: the cells of the page's text.
AXE = """axe.run(document).then(r => r.violations.map(v => ({id: v.id,
    nodes: v.nodes.map(n => n.target.join(' ')).filter(t => v.id !== 'color-contrast' ||
                                                          !document.querySelector(t).closest('main pre'))}))
  .filter(v => v.nodes.length > 0))"""


def check_accessibility(browser, site, axe, failures):
    script = open(axe, encoding="utf-8").read()
    pages = sorted(f for f in os.listdir(site) if f.endswith(".html"))
    for width in (800, 400):
        browser.width(width)
        for name in pages:
            browser.load(file_url(site, name) + ("?q=caret" if name == "search.html" else ""))
            browser.evaluate(script)
            for v in browser.evaluate(AXE, wait=True):
                failures.append("%s/%s at %d px: axe: %s at %s" % (site, name, width, v["id"], ", ".join(v["nodes"][:3])))
    return len(pages)


def check_fixture_colours(browser, site, screenshot, failures):
    browser.load("file://" + urllib.parse.quote(os.path.join(os.path.abspath(site), "s0.html")))
    left, top, line = browser.evaluate(
        "(() => { const p = document.querySelector('pre'), s = getComputedStyle(p), r = p.getBoundingClientRect();"
        " return [r.left + parseFloat(s.paddingLeft), r.top + parseFloat(s.paddingTop), parseFloat(s.lineHeight)]; })()")
    shot = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"])
    if screenshot:
        with open(screenshot, "wb") as f:
            f.write(shot)
    pixels = decode_png(shot)
    black, grey = hex_colour("#000000"), hex_colour("#aaaaaa")
    # The rows of the fixture's first page, each coloured from the left edge:
    # forty blanks yellow on blue, on red, on brown, a \<...> link (black on
    # cyan), a \[...] link (black on green), forty blanks on light magenta.
    rows = [("blue", "#0000aa"), ("red", "#aa0000"), ("brown", "#aa5500"), ("cyan link", "#00aaaa"),
            ("green link", "#00aa00"), ("light magenta", "#ff55ff")]
    regions = [("row %d, %s" % (r, name), left + 2, left + 60, top + r * line + 3, top + (r + 1) * line - 3,
                hex_colour(colour), 0.5) for r, (name, colour) in enumerate(rows)]
    # The end of the bar above: right of its last item.
    bar_from, bar_to, bar_top, bar_bottom = browser.evaluate(
        "(() => { const h = document.querySelector('header').getBoundingClientRect(),"
        " l = document.querySelector('header > :last-child').getBoundingClientRect();"
        " return [l.right + 8, h.right - 8, h.top + 2, h.bottom - 2]; })()")
    regions += [("right of the rows", 700, 790, top, top + 6 * line, black, 1.0),
                ("below the page", 10, 790, top + 10 * line, 390, black, 1.0),
                ("the bar above the page", bar_from, bar_to, bar_top, bar_bottom, grey, 1.0)]
    for name, x0, x1, y0, y1, colour, least in regions:
        got, most = share(pixels, x0, x1, y0, y1, colour)
        if got < least:
            failures.append("screenshot, %s: %.0f%% of the pixels are %s (most are %s)" %
                            (name, got * 100, "#%02x%02x%02x" % colour, "#%02x%02x%02x" % most))


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    options = dict(a[2:].split("=", 1) for a in argv[1:] if a.startswith("--"))
    chromium, fixture, sites = args[0], args[1], args[2:]
    if not shutil.which(chromium):
        print("notice: %s is not installed (Debian's chromium); the browser check is skipped" % chromium)
        return SKIP
    axe = options.get("axe")
    if axe and not os.path.isfile(axe):
        print("notice: axe-core is not installed (%s: npm could not fetch it); the accessibility check is skipped" %
              axe)
        return SKIP
    browser = Browser(shutil.which(chromium))
    failures = []
    try:
        if axe:
            count = check_accessibility(browser, sites[-1], axe, failures)
            summary = "accessibility: axe-core finds no violation on %d pages at 800 and 400 px" % count
        else:
            count = sum(check_site(browser, site, failures) for site in [fixture] + sites)
            check_fixture_colours(browser, fixture, options.get("screenshot"), failures)
            check_search(browser, sites[-1], failures)
            check_keys(browser, sites[-1], failures)
            check_without_scripts(browser, sites[-1], failures)
            check_print(browser, sites[-1], failures)
            summary = ("browser: %d pages load without errors, their links resolve, none scrolls sideways at 400 px, "
                       "the fixture shows its colours, search, keys, print and the site without scripts work" % count)
    finally:
        browser.close()
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
