#!/usr/bin/env python3
"""The browser's viewer reading a help file by HTTP range requests, in
headless Chromium, against a server of this script that counts what it
sends, with range support and without it.

  range_check.py CHROMIUM VIEWER_DIR HELPC HLPTOOL WORK [--large=SOURCE]

A help source of 300 sections of about 30 kB each (a file larger than the
viewer reads whole) is compiled and written as a site with hlptool html.
With ranges, ?file=big.hlp#s0:

- shows section 0, its markup byte for byte hlptool html's, after fetching
  no more of the file than its tables, the headings and that one body
  (and a little for the requests' own headers);
- the next page (key ]) fetches its body and no more;
- the contents, every heading taken, are hlptool html's too;
- a search for words that stand nowhere (in a worker, which reads the file
  by its ranges too) goes through every section without a long task (the
  browser's longtask entries) of more than 50 ms, says "Not found", and
  another one is cancelled by Esc.

Without ranges the file is fetched whole, once, and shows the same pages.
With --large, SOURCE (the 256 MB book of bench/gen_source) is compiled and
measured the same way; the first page must come after at most 256 KiB of
it, and the figures (bytes, requests, times) are printed.

Exits 77 (skipped) when CHROMIUM is not there. Standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "preview"))
sys.path.insert(0, HERE)
from browser_check import Browser  # noqa: E402
from http_server import Server  # noqa: E402

SKIP = 77
LONG_TASK_MS = 50
FIRST_PAGE_BUDGET = 256 * 1024
SLACK = 2048  # the headers of a request or two

# Every long task of the page, from its start.
WATCH = """
window.longTasks = [];
new PerformanceObserver((l) => { for (const e of l.getEntries()) window.longTasks.push(e.duration); })
  .observe({type: 'longtask', buffered: true});
"""


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def big_source(path):
    """300 sections of about 30 kB: words, links to other sections."""
    words = "the help viewer shows a page of text press Enter to follow link and Esc return file menu".split()
    lines = ["\\area 1"]
    for n in range(300):
        lines.append("\\section Part %d %s" % (n, words[n % len(words)]))
        for k in range(400):
            w = " ".join(words[(n * 7 + k * 3 + i) % len(words)] for i in range(10))
            lines.append("%s \\<Part %d %s> %d" % (w, (n + k) % 300, words[((n + k) % 300) % len(words)], k))
    with open(path, "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode())


def wait(browser, expression, what, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if browser.evaluate(expression):
            return
        time.sleep(0.02)
    raise RuntimeError("the viewer did not come to %s: %r" % (what, browser.evaluate(
        "[window.helpcViewer && helpcViewer.section(), document.getElementById('status').textContent]")))


def file_bytes(server, name):
    return sum(sent for path, _, _, sent in server.requests if path.split("?")[0].endswith("/" + name)), \
        len([1 for path, _, _, _ in server.requests if path.split("?")[0].endswith("/" + name)])


def body_sizes(hlp):
    """The BodySize of each section, from the file's section table."""
    data = open(hlp, "rb").read()
    last = int.from_bytes(data[-6:-4], "little", signed=True)
    areas = int.from_bytes(data[-4:-2], "little")
    table = len(data) - 10 - 8 * (last + 1)
    assert table - 4 * areas == int.from_bytes(data[-10:-6], "little")
    return [int.from_bytes(data[table + 8 * n + 4: table + 8 * n + 6], "little") for n in range(last + 1)]


def site_markup(site, name):
    doc = open(os.path.join(site, name), encoding="utf-8").read()
    return doc[doc.index("<main>\n") + 7: doc.index("</main>")]


def press(browser, name, vk):
    down = {"type": "keyDown", "key": name, "text": name} if len(name) == 1 else {"type": "rawKeyDown", "key": name}
    browser.call("Input.dispatchKeyEvent", dict(down, windowsVirtualKeyCode=vk), session=True)
    browser.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": name, "windowsVirtualKeyCode": vk}, session=True)


def status(browser):
    return browser.evaluate("document.getElementById('status').textContent")


def check_file(browser, server, name, site, failures, what, ranges, figures):
    sizes = body_sizes(os.path.join(server.root, name))
    count = len(sizes)
    file_size = os.path.getsize(os.path.join(server.root, name))
    tables = min(file_size, 4 * 8 + 8 * 4000 + 10)  # the viewer fetches the most that tables take
    # The first page: section 0.
    server.reset()
    start = time.time()
    browser.load(server.url("index.html?file=%s#s0" % name))
    wait(browser, "window.helpcViewer && helpcViewer.section() === 0 && /sections|faults/.test("
                  "document.getElementById('status').textContent)", "section 0")
    took = time.time() - start
    shown_at = browser.evaluate("performance.now()")
    sent, requests = file_bytes(server, name)
    memory = browser.evaluate("helpcViewer.file.api.HEAPU8.length")
    figures.append("%s: first page (section 0) after %d bytes of %s in %d requests, %.0f ms (shown by %.0f ms),"
                   " module memory %d MB" % (what, sent, name, requests, took * 1000, shown_at, memory // 1000000))
    if ranges:
        headings = 64 * count
        allowed = tables + headings + sizes[0] + SLACK * (requests + 1) + 200 * count
        if sent > allowed:
            failures.append("%s: section 0 came after %d bytes, more than the tables, headings and its body (%d)"
                            % (what, sent, allowed))
    elif sent < file_size or requests != 1:
        failures.append("%s: without ranges the file is fetched %d times, %d bytes" % (what, requests, sent))
    if site and browser.evaluate("helpcViewer.markup") != site_markup(site, "s0.html"):
        failures.append("%s: section 0 is not the page hlptool html writes" % what)
    # A page turn: the next body alone.
    server.reset()
    press(browser, "]", 221)
    wait(browser, "helpcViewer.section() === 1", "section 1 after ]")
    sent, requests = file_bytes(server, name)
    figures.append("%s: page turn: %d bytes in %d requests (its body %d)" % (what, sent, requests, sizes[1]))
    if ranges and (sent > sizes[1] + SLACK or requests != 1):
        failures.append("%s: the next page fetched %d bytes in %d requests for a body of %d"
                        % (what, sent, requests, sizes[1]))
    if not ranges and sent != 0:
        failures.append("%s: the next page fetched %d bytes of a file read whole" % (what, sent))
    if site and browser.evaluate("helpcViewer.markup") != site_markup(site, "s1.html"):
        failures.append("%s: section 1 is not the page hlptool html writes" % what)
    # The contents.
    press(browser, "c", 67)
    wait(browser, "helpcViewer.section() === -1", "the contents after c")
    if site and browser.evaluate("helpcViewer.markup") != site_markup(site, "index.html"):
        failures.append("%s: the contents are not the page hlptool html writes" % what)
    # The contents first, as a file opens without #sN.
    server.reset()
    start = time.time()
    browser.load(server.url("index.html?file=%s" % name))
    wait(browser, "window.helpcViewer && helpcViewer.section() === -1 && /sections|faults/.test("
                  "document.getElementById('status').textContent)", "the contents")
    sent, requests = file_bytes(server, name)
    figures.append("%s: the contents first: %d bytes in %d requests, %.0f ms"
                   % (what, sent, requests, (time.time() - start) * 1000))
    # A search for words that stand nowhere: every section, no long task;
    # by a worker of its own where the file is read by its ranges.
    if browser.evaluate("helpcViewer.worker()") != ranges:
        failures.append("%s: the search %s a worker" % (what, "has no" if ranges else "has"))
    server.reset()
    browser.evaluate("window.longTasks.length = 0; document.getElementById('words').value = 'no such wordzz'")
    start = time.time()
    browser.evaluate("document.getElementById('find').click()")
    wait(browser, "document.getElementById('status').textContent === 'Not found: no such wordzz'",
         "the end of the search", 600)
    took = time.time() - start
    longest = max(browser.evaluate("window.longTasks") or [0])
    sent, requests = file_bytes(server, name)
    figures.append("%s: search for absent words: %.0f ms, %d bytes in %d requests, longest task %.0f ms"
                   % (what, took * 1000, sent, requests, longest))
    if longest > LONG_TASK_MS:
        failures.append("%s: the search blocked the page for %.0f ms at a time" % (what, longest))
    # Cancelled by Esc, on a file opened anew (nothing of its bodies fetched,
    # so that the search waits for them; held whole, it is over at once).
    if not ranges:
        failures.extend("%s: %s" % (what, p) for p in browser.problems() if "favicon" not in p)
        return
    browser.load(server.url("index.html?file=%s&anew#s0" % name))
    wait(browser, "window.helpcViewer && helpcViewer.section() === 0 && /sections|faults/.test("
                  "document.getElementById('status').textContent)", "section 0")
    browser.evaluate("document.getElementById('words').value = 'still no such wordzz'; "
                     "document.getElementById('find').click()")
    press(browser, "Escape", 27)
    time.sleep(0.5)
    if status(browser) != "Search cancelled." or browser.evaluate("helpcViewer.searching()"):
        failures.append("%s: after Esc the status says %r" % (what, status(browser)))
    failures.extend("%s: %s" % (what, p) for p in browser.problems() if "favicon" not in p)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    large = next((a.split("=", 1)[1] for a in argv[1:] if a.startswith("--large=")), None)
    chromium, viewer_dir, helpc, hlptool, work = args
    if not shutil.which(chromium):
        print("notice: %s is not installed (Debian's chromium); the range reading is not checked" % chromium)
        return SKIP
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    root = os.path.join(work, "root")
    shutil.copytree(viewer_dir, root)
    big_source(os.path.join(work, "big.txt"))
    files = [("big.hlp", os.path.join(work, "big.txt"), os.path.join(work, "site"))]
    if large:
        files.append(("large.hlp", large, None))
    for name, source, site in files:
        r = run(helpc, source, os.path.join(root, name))
        if r.returncode != 0 or r.stdout:
            print("FAIL: helpc %s: %s" % (source, r.stdout.decode(errors="replace")))
            return 1
        if site:
            run(hlptool, "html", os.path.join(root, name), site)
    failures, figures = [], []
    browser = Browser(shutil.which(chromium))
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH}, session=True)
        for ranges in (True, False):
            server = Server(root, ranges=ranges)
            try:
                for name, _, site in files:
                    what = "%s, %s" % (name, "ranges" if ranges else "no ranges")
                    check_file(browser, server, name, site, failures, what, ranges, figures)
                    if name == "large.hlp" and ranges:
                        first = int(re.search(r"after (\d+) bytes", [f for f in figures if "first page" in f][-1]).group(1))
                        if first > FIRST_PAGE_BUDGET:
                            failures.append("large.hlp: the first page came after %d bytes" % first)
            finally:
                server.close()
    finally:
        browser.close()
        for f in figures:
            print(f)
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("range reading: pages by their bodies alone, byte for byte hlptool html's; the search never blocks")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
