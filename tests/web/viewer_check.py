#!/usr/bin/env python3
"""The browser's viewer (web/ over the WebAssembly module), in headless
Chromium driven over its DevTools protocol, as its reader uses it.

  viewer_check.py CHROMIUM VIEWER_DIR HELPC HLPTOOL MANUAL FIXTURE WORK [--screenshot=OUT.png] [--axe=AXE.JS]

VIEWER_DIR is the built viewer (index.html, viewer.js, viewer.css, helpc.js,
helpc.wasm). The manual is compiled with helpc and written as a site with
hlptool html; the viewer, served with the help files from 127.0.0.1 by this
script, opens the manual by ?file=URL and then:

- every page (the contents and each section, reached by the bar's "next")
  holds the markup that hlptool html writes into that page's file, byte for
  byte, and the same elements once the browser has parsed both;
- a link of a page leads to its section, and back (the button, the
  Backspace key and the browser's own back) returns to the page before;
- the keys of hlptool view (], [, c, /) do what they do there; after words
  and Enter the search box lets go of the keys, so that n goes on;
- location.hash = '#s5' shows section 5, and back returns; the bar stays
  in view when the page scrolls;
- the search finds a word where the pages hold it, n the next match and N
  the one before, and round again to the file's last; every match on the
  page shown is marked, as counted here from the site's lines, on the
  contents and on a page reached by a key as well;
- a file dropped on the page is opened;
- a damaged file, chosen with the file picker, shows every fault that
  hlptool check reports for it, and its contents as far as they read;
- axe-core (where npm has installed it for the preview checks) finds no
  violation, the author's colours aside.

Exits 77 (skipped) when CHROMIUM is not there. Standard library only.
"""

import functools
import html
import http.server
import json
import os
import re
import shutil
import string
import subprocess
import sys
import threading
import time
import base64
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "preview"))
from browser_check import AXE, Browser  # noqa: E402

SKIP = 77


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def wait(browser, expression, what, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if browser.evaluate(expression):
            return
        time.sleep(0.05)
    raise RuntimeError("the viewer did not come to %s; it shows %r" % (what, browser.evaluate(
        "[window.helpcViewer && helpcViewer.section(), document.title, history.length, JSON.stringify(history.state)]")))


def pres(browser):
    """The <pre> elements of the page shown, as the browser serialises them,
    and their lines (a block's last newline ends its last line)."""
    return browser.evaluate(
        "(() => { const ps = [...document.querySelectorAll('main pre')];"
        " return [ps.map(p => p.outerHTML).join(''), ps.map(p => p.textContent.replace(/\\n$/, '')).join('\\n')]; })()")


def site_pages(browser, site, names):
    """For each page file of the site: its <pre> elements and lines."""
    found = {}
    for name in names:
        browser.load("file://" + urllib.parse.quote(os.path.join(site, name)))
        found[name] = browser.evaluate(
            "(() => { const ps = [...document.querySelectorAll('pre')];"
            " return [ps.map(p => p.outerHTML).join(''), ps.map(p => p.textContent.replace(/\\n$/, '')).join('\\n')]; })()")
    return found


def goto(browser, url, failures):
    """Loads url, keeping what went wrong on the page before."""
    failures.extend(p for p in browser.problems() if "favicon" not in p)
    browser.load(url)


def shown(browser):
    return browser.evaluate("[helpcViewer.section(), document.getElementById('title').textContent,"
                            " document.getElementById('status').textContent, helpcViewer.depth()]")


def click(browser, selector):
    """Clicks the element as a person does, with the mouse, once it is in
    view; returns where the window was scrolled to for it."""
    x, y, scroll = browser.evaluate(
        "(() => { const e = document.querySelector(%s); const r0 = e.getBoundingClientRect();"
        " if (r0.top < 0 || r0.bottom > innerHeight) e.scrollIntoView({block: 'center'});"
        " const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, scrollY]; })()"
        % json.dumps(selector))
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1},
                     session=True)
    return scroll


def key(browser, name, code, vk):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": code,
                                                "windowsVirtualKeyCode": vk}, session=True)


def check_pages(browser, site, count, failures):
    """Every page through the bar's "next", against the site's files.
    Returns the lines of each page, the contents' first."""
    names = ["index.html"] + ["s%d.html" % n for n in range(count)]
    viewer = []
    for n in range(-1, count):
        section, title, _, _ = shown(browser)
        if section != n:
            failures.append("next: page %d shown where %d was expected" % (section, n))
            return None
        markup = browser.evaluate("helpcViewer.markup")
        with open(os.path.join(site, names[n + 1]), encoding="utf-8") as f:
            written = f.read()
        if not markup or markup not in written or markup.count("<pre") != written.count("<pre"):
            failures.append("%s: the viewer's markup is not the one hlptool html writes" % names[n + 1])
        viewer.append(pres(browser))
        if n + 1 < count:
            click(browser, "#next")
    failures.extend(p for p in browser.problems() if "favicon" not in p)
    parsed = site_pages(browser, site, names)
    for name, mine in zip(names, viewer):
        if parsed[name][0] != mine[0]:
            failures.append("%s: the page's elements differ from the site's once parsed" % name)
    return [parsed[name][1].split("\n") for name in names]


def check_links_and_back(browser, url, failures):
    goto(browser, url, failures)
    wait(browser, "helpcViewer.section() === -1 && /sections/.test(document.getElementById('status').textContent)",
         "the manual's contents")
    # The last link of the contents, which stands below the first screen.
    first = browser.evaluate("[...document.querySelectorAll('main pre a[href]')].pop().getAttribute('href')")
    target = int(re.match(r"s(\d+)\.html$", first).group(1))
    browser.evaluate("[...document.querySelectorAll('main pre a[href]')].pop().id = 'chosen'")
    scrolled = click(browser, "#chosen")
    if scrolled == 0:
        failures.append("the contents' last link is on the first screen: back's scroll goes untested")
    section, title, _, depth = shown(browser)
    if section != target or not title.startswith("%d " % target) or depth != 1:
        failures.append("link %s: the viewer shows %d (%s), depth %d" % (first, section, title, depth))
    link = browser.evaluate("(document.querySelector('main pre a[href]') || {}).getAttribute?.('href')")
    if link:
        click(browser, "main pre a[href]")
        if shown(browser)[3] != 2:
            failures.append("a second link does not go one page deeper")
        key(browser, "Backspace", "Backspace", 8)
        wait(browser, "helpcViewer.depth() === 1", "one page back after Backspace", 5)
        if shown(browser)[0] != target:
            failures.append("Backspace does not go back to section %d" % target)
    click(browser, "#back")
    wait(browser, "helpcViewer.section() === -1", "the contents after back", 5)
    if browser.evaluate("window.scrollY") != scrolled:
        failures.append("back: the contents are not shown where they were left")
    if not browser.evaluate("document.getElementById('back').disabled"):
        failures.append("back: the button stays on at the first page")
    browser.evaluate("history.forward()")
    wait(browser, "helpcViewer.section() === %d" % target, "section %d after forward" % target, 5)
    browser.evaluate("history.back()")
    wait(browser, "helpcViewer.section() === -1", "the contents after the browser's back", 5)


def press(browser, name, vk):
    browser.call("Input.dispatchKeyEvent", {"type": "keyDown", "key": name, "text": name,
                                            "windowsVirtualKeyCode": vk}, session=True)
    browser.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": name, "windowsVirtualKeyCode": vk}, session=True)


def check_keys(browser, url, failures):
    """The keys of hlptool view: ] and [ the next and previous section, c
    the contents, / the search box."""
    goto(browser, url + "?file=manual.hlp&keys", failures)
    wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
    for name, vk, want in (("]", 221, 0), ("]", 221, 1), ("[", 219, 0), ("c", 67, -1)):
        press(browser, name, vk)
        if shown(browser)[0] != want:
            failures.append("key %s: page %d shown, not %d" % (name, shown(browser)[0], want))
    key(browser, "/", "Slash", 191)
    if browser.evaluate("document.activeElement.id") != "words":
        failures.append("key /: the search box does not take the keys")
    # Words typed and Enter: the box lets go of the keys, so n goes on.
    for ch in "caret":
        press(browser, ch, ord(ch.upper()))
    press(browser, "\r", 13)
    wait(browser, "/^Found in section/.test(document.getElementById('status').textContent)", "the first caret", 10)
    first = browser.evaluate("document.getElementById('status').textContent")
    if browser.evaluate("document.activeElement.id") == "words":
        failures.append("Enter in the search box: the box keeps the keys")
    press(browser, "n", 78)
    wait(browser, "document.getElementById('status').textContent !== %s" % json.dumps(first), "the next caret", 10)
    if browser.evaluate("document.getElementById('words').value") != "caret":
        failures.append("n after Enter typed into the search box")


def check_hash_and_bar(browser, url, failures):
    """location.hash = '#s5' shows section 5, as a link would (back returns);
    the bar stays in view when the page scrolls."""
    goto(browser, url + "?file=manual.hlp&hash", failures)
    wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
    browser.evaluate("location.hash = '#s5'")
    wait(browser, "helpcViewer.section() === 5", "section 5 after location.hash = '#s5'", 10)
    if browser.evaluate("helpcViewer.depth()") != 1:
        failures.append("#s5: not one page deeper")
    browser.evaluate("history.back()")
    wait(browser, "helpcViewer.section() === -1", "the contents after back from #s5", 10)
    browser.evaluate("window.scrollTo(0, document.body.scrollHeight)")
    if browser.evaluate("window.scrollY") == 0:
        failures.append("the contents do not scroll: the bar's place goes untested")
    elif browser.evaluate("document.querySelector('header').getBoundingClientRect().top") != 0:
        failures.append("the bar scrolls away with the page")


FOLD = str.maketrans(string.ascii_uppercase, string.ascii_lowercase)


def page_matches(page, word):
    """The matches of `word` in the lines of a page as the view finds them,
    A to Z folded to a to z and every other letter itself alone, the
    matches of a line one after another: (line, column)."""
    word = word.translate(FOLD)
    found = []
    for i, line in enumerate(page):
        line = line.translate(FOLD)
        at = line.find(word)
        while at >= 0:
            found.append((i, at))
            at = line.find(word, at + len(word))
    return found


# The ranges of a highlight of the page shown, by the lines of its <pre>
# blocks (a block's last newline ends its last line): [line, column, text].
HIGHLIGHTED = """(() => {
  const h = CSS.highlights.get(%s);
  const pres = [...document.querySelectorAll('main pre')];
  return h ? [...h].map((r) => {
    let line = 0;
    for (const p of pres) {
      if (p.contains(r.startContainer)) {
        const q = document.createRange();
        q.setStart(p, 0);
        q.setEnd(r.startContainer, r.startOffset);
        const before = q.toString().split('\\n');
        return [line + before.length - 1, before[before.length - 1].length, r.toString()];
      }
      line += p.textContent.replace(/\\n$/, '').split('\\n').length;
    }
    return [-1, -1, r.toString()];
  }) : [];
})()"""


def highlighted(browser, name):
    return sorted(tuple(r) for r in browser.evaluate(HIGHLIGHTED % json.dumps(name)))


def check_marks(browser, page, word, found, what, failures):
    """The marks on the page shown: every match of `word` on its lines,
    counted here, and the match found (line, column), if any, besides."""
    want = page_matches(page, word)
    marks = highlighted(browser, "marks")
    if [m[:2] for m in marks] != want or any(m[2].translate(FOLD) != word.translate(FOLD) for m in marks):
        failures.append("%s: %d matches of %r marked, %d on the page (marked first %r, expected %r)"
                        % (what, len(marks), word, len(want), marks[:2], want[:2]))
    match = [m[:2] for m in highlighted(browser, "match")]
    if match != ([found] if found else []):
        failures.append("%s: %r shown as the match found, not %r" % (what, match, found))


def check_search(browser, pages, word, failures):
    """Find, then n for the next match, N back to the one before and round
    again to the file's last; each time every match on the page shown is
    marked."""
    expected = [(n, i, at) for n, page in enumerate(pages) for i, at in page_matches(page, word)]
    if len(expected) < 3 or expected[-1][0] == expected[1][0]:
        failures.append("the manual holds %r fewer than three times, or in fewer than three sections" % word)
        return
    browser.evaluate("document.getElementById('words').value = %s" % json.dumps(word.upper()))
    for step, (n, line, column) in zip(("Find", "n", "N", "N"), expected[:2] + [expected[0], expected[-1]]):
        if step == "Find":
            click(browser, "#find")
        else:
            browser.evaluate("document.activeElement.blur()")
            press(browser, step, 78)
        section, _, status, _ = shown(browser)
        want = "Found in section %d, line %d." % (n, line + 1)
        if section != n or status != want:
            failures.append("search (%s) for %r: section %s, %r; expected section %d, %r"
                            % (step, word, section, status, n, want))
        else:
            check_marks(browser, pages[n], word, (line, column), "search (%s) for %r" % (step, word), failures)
    browser.evaluate("document.getElementById('words').value = 'no such words anywhere'")
    click(browser, "#find")
    if shown(browser)[2] != "Not found: no such words anywhere":
        failures.append("a search for missing words says %r" % shown(browser)[2])


def check_marks_on_pages(browser, url, contents, pages, word, failures):
    """A word of many matches, two in some lines: the page of its first
    match has them all marked; so have the contents, which the search
    passes by, and the next sections, reached by their keys."""
    goto(browser, url + "?file=manual.hlp&marks", failures)
    wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
    first = next((n, i, at) for n, page in enumerate(pages) for i, at in page_matches(page, word))
    browser.evaluate("document.getElementById('words').value = %s" % json.dumps(word))
    click(browser, "#find")
    browser.evaluate("document.activeElement.blur()")
    if shown(browser)[0] != first[0]:
        failures.append("search for %r: page %d shown, not %d" % (word, shown(browser)[0], first[0]))
        return
    check_marks(browser, pages[first[0]], word, first[1:], "section %d" % first[0], failures)
    press(browser, "c", 67)
    check_marks(browser, contents, word, None, "the contents", failures)
    for n in (0, 1):
        press(browser, "]", 221)
        if shown(browser)[0] != n:
            failures.append("key ]: page %d shown, not %d" % (shown(browser)[0], n))
            return
        check_marks(browser, pages[n], word, None, "section %d, reached by ]" % n, failures)


def check_damaged(browser, url, damaged, hlptool, site, failures):
    # Over the manual, opened at the section that the address names.
    goto(browser, url + "?file=manual.hlp#s3", failures)
    wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
    if shown(browser)[0] != 3:
        failures.append("#s3: the manual opens at page %d" % shown(browser)[0])
    document = browser.call("DOM.getDocument", session=True)
    node = browser.call("DOM.querySelector", {"nodeId": document["root"]["nodeId"], "selector": "#file"},
                        session=True)
    browser.call("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [damaged]}, session=True)
    wait(browser, "!document.getElementById('faults').hidden", "the faults of the damaged file")
    listed = browser.evaluate("[...document.querySelectorAll('#fault-list li')].map(li => li.textContent)")
    os.chdir(os.path.dirname(damaged))
    reported = run(hlptool, "check", os.path.basename(damaged)).stdout.decode().splitlines()
    if not reported or listed != reported:
        failures.append("damaged file: the viewer lists %d faults, hlptool check %d (first %r against %r)"
                        % (len(listed), len(reported), listed[:1], reported[:1]))
    section, _, status, depth = shown(browser)
    if section != -1 or depth != 0:
        failures.append("damaged file: opened at page %d, %d pages deep, not at its contents" % (section, depth))
    if "faults" not in status or "as far as it can be read" not in status:
        failures.append("damaged file: the status says %r" % status)
    markup = browser.evaluate("helpcViewer.markup")
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        if not markup or markup not in f.read():
            failures.append("damaged file: its contents are not those hlptool html writes")


def check_drop(browser, url, path, failures):
    """A help file dropped on the page, as from a file manager."""
    goto(browser, url, failures)
    wait(browser, "helpcViewer.ready", "its module")
    data = {"items": [], "files": [path], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        browser.call("Input.dispatchDragEvent", {"type": kind, "x": 300, "y": 200, "data": data}, session=True)
    wait(browser, "/manual.hlp: \\d+ sections/.test(document.getElementById('status').textContent)",
         "the dropped manual")


def check_accessibility(browser, url, axe, failures):
    """axe-core over the viewer showing the manual's contents and a section,
    at 800 and 400 pixels: no violation, the author's colours aside."""
    script = open(axe, encoding="utf-8").read()
    for width in (800, 400):
        browser.width(width)
        for page in ("", "#s1"):
            goto(browser, url + "?file=manual.hlp&w=%d&p=%s%s" % (width, page[1:], page), failures)  # each a new document
            wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
            browser.evaluate(script)
            for v in browser.evaluate(AXE, wait=True):
                failures.append("viewer%s at %d px: axe: %s at %s" % (page, width, v["id"], ", ".join(v["nodes"][:3])))
    browser.width(800)


def serve(root):
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    screenshot = next((a.split("=", 1)[1] for a in argv[1:] if a.startswith("--screenshot=")), None)
    axe = next((a.split("=", 1)[1] for a in argv[1:] if a.startswith("--axe=")), None)
    chromium, viewer_dir, helpc, hlptool, manual, fixture, work = args
    if not shutil.which(chromium):
        print("notice: %s is not installed (Debian's chromium); the viewer check is skipped" % chromium)
        return SKIP
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    root = os.path.join(work, "root")
    shutil.copytree(viewer_dir, root)
    for source, name in ((manual, "manual.hlp"), (fixture, "fixture.hlp")):
        result = run(helpc, source, os.path.join(root, name))
        if result.returncode != 0 or result.stdout:
            print("FAIL: helpc %s: %s" % (source, result.stdout.decode(errors="replace")))
            return 1
    # The damage: the fixture's first body string says it is longer than
    # its body, so that its section reads as faulty and the rest as sound.
    with open(os.path.join(root, "fixture.hlp"), "rb") as f:
        data = bytearray(f.read())
    data[0] = 0xFF
    damaged = os.path.join(work, "damaged.hlp")
    with open(damaged, "wb") as f:
        f.write(data)
    site, damaged_site = os.path.join(work, "site"), os.path.join(work, "damaged-site")
    run(hlptool, "html", os.path.join(root, "manual.hlp"), site)
    run(hlptool, "html", damaged, damaged_site)
    count = len([n for n in os.listdir(site) if re.match(r"s\d+\.html$", n)])

    server = serve(root)
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    browser = Browser(shutil.which(chromium))
    failures = []
    try:
        browser.call("DOM.enable", session=True)
        browser.load(base + "?file=manual.hlp")
        wait(browser, "/sections/.test(document.getElementById('status').textContent)", "the manual")
        lines = check_pages(browser, site, count, failures)
        check_links_and_back(browser, base + "?file=manual.hlp", failures)
        check_keys(browser, base, failures)
        check_hash_and_bar(browser, base, failures)
        if lines:
            check_search(browser, lines[1:], "caret", failures)
            check_marks_on_pages(browser, base, lines[0], lines[1:], "help", failures)
        if screenshot:
            goto(browser, base + "?file=./manual.hlp#s0", failures)  # a new document, not a jump
            wait(browser, "helpcViewer.section() === 0", "the manual's first section")
            shot = browser.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"]
            with open(screenshot, "wb") as f:
                f.write(base64.b64decode(shot))
        check_damaged(browser, base, damaged, hlptool, damaged_site, failures)
        check_drop(browser, base, os.path.join(root, "manual.hlp"), failures)
        if axe and os.path.isfile(axe):
            check_accessibility(browser, base, axe, failures)
        elif axe:
            print("notice: %s is not there (npm's axe-core); the viewer's accessibility is not checked" % axe)
        failures.extend(p for p in browser.problems() if "favicon" not in p)
    finally:
        browser.close()
        server.shutdown()
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("viewer: %d pages as hlptool html writes them; links, back, search and its marks work; a damaged file "
          "shows its faults" % (count + 1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
