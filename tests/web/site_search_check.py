#!/usr/bin/env python3
"""The search page of hlptool html's site over its index in shards, in
headless Chromium, as a reader searches: from the folder (file:) and over
HTTP (a server of this script that counts the bytes it sends).

  site_search_check.py CHROMIUM HELPC HLPTOOL MANUAL WORK [--large=SOURCE]

The manual is compiled and written as a site. For each query (one word, two
words, a word of titles, a word no page holds) search.html?q=... lists the
pages that hold every word, in the order computed here from the pages' own
files: the pages whose titles hold more of the words first, then those that
hold them more often, then the earlier; each listed page with a snippet in
which a word of the query is marked (where the page's text holds one). Over
HTTP a query loads only the manifest and the shards of its words.

With --large, SOURCE (a help source, the largest one of gen_source's book)
is compiled and written as a site too; a search on it must transfer at most
300 kB in all (page, script, manifest, shards, titles), and the figures
(bytes, requests, time until the answer is shown) are printed.

Exits 77 (skipped) when CHROMIUM is not there. Standard library only.
"""

import html
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "preview"))
sys.path.insert(0, HERE)
from browser_check import Browser, file_url  # noqa: E402
from http_server import Server  # noqa: E402

SKIP = 77
SHOWN = 50
BUDGET = 300 * 1000

# When the page's answer was shown: the summary's text is set last.
WATCH = """
document.addEventListener('DOMContentLoaded', () => {
  const s = document.getElementById('summary');
  if (s) new MutationObserver(() => { window.answeredAt = performance.now(); }).observe(s, {childList: true});
});
"""


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def words(text):
    """The words of a text as the index cuts them: runs of ASCII letters and
    digits and of characters beyond ASCII but the box-drawing glyphs (which
    the index reads as blanks), A to Z folded."""
    text = re.sub("[\u2500-\u259f]", " ", text)
    return [w.translate(str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"))
            for w in re.findall(r"[A-Za-z0-9\u0080-\U0010ffff]+", text)]


def site_pages(site):
    """page number: (title words, text words), from the site's files."""
    pages = {}
    for name in os.listdir(site):
        m = re.fullmatch(r"s(\d+)\.html", name)
        if not m:
            continue
        doc = open(os.path.join(site, name), encoding="utf-8").read()
        main = re.search(r"<main>(.*)</main>", doc, re.S).group(1)
        title = html.unescape(re.search(r"<h1>\d+ (.*?)</h1>", doc, re.S).group(1))
        pages[int(m.group(1))] = (words(title), words(html.unescape(re.sub(r"<[^>]*>", "", main))))
    return pages


def expected(pages, query):
    q = list(dict.fromkeys(words(query)))
    found = []
    for n, (title, text) in pages.items():
        if all(w in title or w in text for w in q):
            found.append((-sum(1 for w in q if w in title), -sum(title.count(w) + text.count(w) for w in q), n))
    return q, ["s%d.html" % n for _, _, n in sorted(found)]


def listed(browser):
    return browser.evaluate(
        "[document.getElementById('summary').textContent,"
        " [...document.querySelectorAll('#results li')].map(li => [li.querySelector('a').getAttribute('href'),"
        "  li.querySelector('a').textContent, [...li.querySelectorAll('mark')].map(m => m.textContent)]),"
        " window.answeredAt || null]")


def check_query(browser, url, pages, query, failures, what):
    q, want = expected(pages, query)
    browser.load(url + "?q=" + urllib.parse.quote(query))
    summary, items, _ = listed(browser)
    got = [i[0] for i in items]
    if got != want[:SHOWN]:
        failures.append("%s: %r lists %s, not %s" % (what, query, got[:8], want[:8]))
    n = len(want)
    head = "No page holds " if n == 0 else "1 page holds " if n == 1 else "%d pages hold " % n
    said = ("\u201c%s\u201d." % q[0]) if len(q) == 1 else "all of \u201c%s\u201d." % " ".join(q)
    if n > SHOWN:
        said += " The first %d are listed." % SHOWN
    if summary != head + said:
        failures.append("%s: %r: the summary says %r, not %r" % (what, query, summary, head + said))
    # A page carries a snippet for a word where it is among the word's own
    # first pages; one word's list is the query's.
    best = set()
    for w in q:
        best |= set(expected(pages, w)[1][:SHOWN])
    for href, title, marks in items:
        page = int(href[1:-5])
        if not title.startswith("%d " % page):
            failures.append("%s: %r: %s is listed as %r" % (what, query, href, title))
        in_text = [w for w in q if w in pages[page][1]]
        if href in best and in_text and not any(words(m) == [w] for m in marks for w in q):
            failures.append("%s: %r: the snippet of %s marks %r, no word of the query" % (what, query, href, marks))
    failures.extend("%s: %s" % (what, p) for p in browser.problems() if "favicon" not in p)
    return n


def measure(browser, server, site_url, query):
    server.reset()
    browser.load(site_url + "?q=" + urllib.parse.quote(query))
    summary, items, answered = listed(browser)
    time.sleep(0.2)  # every request counted
    return server.sent, len(server.requests), answered, summary, len(items)


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    large = next((a.split("=", 1)[1] for a in argv[1:] if a.startswith("--large=")), None)
    chromium, helpc, hlptool, manual, work = args
    if not shutil.which(chromium):
        print("notice: %s is not installed (Debian's chromium); the site's search is not checked" % chromium)
        return SKIP
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    hlp, site = os.path.join(work, "manual.hlp"), os.path.join(work, "site")
    for step in ((helpc, manual, hlp), (hlptool, "html", hlp, site)):
        r = run(*step)
        if r.returncode != 0:
            print("FAIL: %s: %s" % (" ".join(step), (r.stdout + r.stderr).decode(errors="replace")))
            return 1
    pages = site_pages(site)
    failures = []
    browser = Browser(shutil.which(chromium))
    server = Server(site, ranges=False)
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH}, session=True)
        queries = ("caret", "section NAME", "Contents", "help", "no such wordzz")
        counts = {}
        for what, url in (("file:", file_url(site, "search.html")), ("HTTP", server.url("search.html"))):
            for query in queries:
                counts[query] = check_query(browser, url, pages, query, failures, what)
        if counts["caret"] < 2 or counts["section NAME"] < 2 or counts["help"] <= SHOWN:
            failures.append("the manual's pages hold the queries too seldom to test the ranking: %s" % counts)
        # Over HTTP the query loads its words' shards alone.
        server.reset()
        browser.load(server.url("search.html") + "?q=caret")
        loaded = sorted(p for p, _, _, _ in server.requests if "search-" in p)
        shard_count = len([n for n in os.listdir(site) if re.fullmatch(r"search-\d+\.js", n)])
        if "/search-index.js" not in loaded or len([p for p in loaded if re.search(r"-\d+\.js", p)]) != 1:
            failures.append("a search for caret loads %s (the site has %d shards)" % (loaded, shard_count))
        if large:
            big_hlp, big_site = os.path.join(work, "large.hlp"), os.path.join(work, "large-site")
            for step in ((helpc, large, big_hlp), (hlptool, "html", big_hlp, big_site)):
                r = run(*step)
                if r.returncode != 0:
                    failures.append("%s failed" % " ".join(step))
            big = Server(big_site, ranges=False)
            try:
                for query in ("help", "printer 1348", "no such wordzz", "the help viewer shows"):
                    sent, requests, answered, summary, shown = measure(browser, big, big.url("search.html"), query)
                    print("large site (%d MB): %r: %d bytes in %d requests, answered at %s ms: %s"
                          % (os.path.getsize(big_hlp) // 1000000, query, sent, requests,
                             "%.0f" % answered if answered else "?", summary))
                    if sent > BUDGET:
                        failures.append("large site: %r transfers %d bytes, more than %d" % (query, sent, BUDGET))
                    if not summary.endswith(".") or (shown == 0 and "No page" not in summary):
                        failures.append("large site: %r: %r" % (query, summary))
            finally:
                big.close()
                shutil.rmtree(big_site, ignore_errors=True)
                os.remove(big_hlp)
    finally:
        browser.close()
        server.close()
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("site search: %d queries ranked as the pages hold their words, from file: and HTTP, shards alone loaded"
          % len(queries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
