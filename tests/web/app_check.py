#!/usr/bin/env python3
"""The helpc-viewer package in a web application, as its developer adds it
and its user presses F1: headless Chromium over an HTTP server with ranges.

  app_check.py CHROMIUM PACKAGE_DIR HELPC HLPTOOL APP_DIR WORK [--axe=AXE.JS]

PACKAGE_DIR is the built module's folder (package.json, helpc.mjs,
helpc.d.ts, help-viewer.mjs, help_file.js, helpc.js, helpc.wasm). It is
packed with npm pack and installed with npm install from the tarball into
a copy of the tiny application of APP_DIR (tests/web/app: two fields, each
naming its help by a context identifier), whose help source is compiled;
then, in the browser:

- F1 in a field shows the section of its context identifier in the
  <help-viewer> element, its markup byte for byte hlptool html's page;
- a link of the page leads to its section inside the element;
- the address's #s0 (location.hash set by a script) shows section 0;
- show("Printing") (a name) and the section attribute show their page;
- the package's API opens the file by its ranges and finds by name and
  identifier, and its types name every export of the module;
- axe-core (where installed) finds no violation on the page with the help.

Exits 77 (skipped) when CHROMIUM or npm is not there. Standard library only.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "preview"))
sys.path.insert(0, HERE)
from browser_check import AXE, Browser  # noqa: E402
from http_server import Server  # noqa: E402

SKIP = 77


def run(*args, cwd=None):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False, cwd=cwd)


def wait(browser, expression, what, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if browser.evaluate(expression):
            return True
        time.sleep(0.02)
    raise RuntimeError("the application did not come to %s: %r" % (what, browser.evaluate(
        "(() => { const h = document.getElementById('help'); return [h.section, h.hidden,"
        " h.shadowRoot.querySelector('.status').textContent]; })()")))


def site_markup(site, name):
    doc = open(os.path.join(site, name), encoding="utf-8").read()
    return doc[doc.index("<main>\n") + 7: doc.index("</main>")]


def f1(browser, field):
    browser.evaluate("document.getElementById(%r).focus()" % field)
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", {"type": kind, "key": "F1", "code": "F1", "windowsVirtualKeyCode": 112},
                     session=True)


SHOWN = "(() => { const h = document.getElementById('help'); return [h.section, h.markup]; })()"


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    axe = next((a.split("=", 1)[1] for a in argv[1:] if a.startswith("--axe=")), None)
    chromium, package, helpc, hlptool, app, work = args
    npm = shutil.which("npm")
    if not shutil.which(chromium) or not npm:
        print("notice: chromium or npm is not installed; the package in an application is not checked")
        return SKIP
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    root = os.path.join(work, "app")
    shutil.copytree(app, root)
    failures = []
    r = run(helpc, os.path.join(root, "app.txt"), os.path.join(root, "app.hlp"))
    if r.returncode != 0 or r.stdout:
        print("FAIL: helpc app.txt: " + r.stdout.decode(errors="replace"))
        return 1
    site = os.path.join(work, "site")
    run(hlptool, "html", os.path.join(root, "app.hlp"), site)
    # As a developer adds the package: packed, and installed from the tarball.
    r = run(npm, "pack", "--pack-destination", work, os.path.abspath(package), cwd=work)
    tarballs = glob.glob(os.path.join(work, "helpc-viewer-*.tgz"))
    if r.returncode != 0 or len(tarballs) != 1:
        print("FAIL: npm pack: " + (r.stdout + r.stderr).decode(errors="replace"))
        return 1
    r = run(npm, "install", "--offline", "--no-audit", "--no-fund", tarballs[0], cwd=root)
    installed = os.path.join(root, "node_modules", "helpc-viewer")
    if r.returncode != 0 or not os.path.isfile(os.path.join(installed, "helpc.wasm")):
        print("FAIL: npm install: " + (r.stdout + r.stderr).decode(errors="replace"))
        return 1
    # The types declare every export of the module.
    exports = set(re.findall(r"^export (?:async )?(?:function|const|class) (\w+)",
                             open(os.path.join(installed, "helpc.mjs")).read(), re.M))
    exports |= {"HelpViewer"}
    declared = set(re.findall(r"^export (?:function|const|class|interface) (\w+)",
                              open(os.path.join(installed, "helpc.d.ts")).read(), re.M))
    if not exports <= declared:
        failures.append("helpc.d.ts does not declare %s" % sorted(exports - declared))

    server = Server(root, ranges=True)
    browser = Browser(shutil.which(chromium))
    try:
        browser.load(server.url("index.html"))
        for field, section, page in (("file", 2, "s2.html"), ("printer", 1, "s1.html")):
            f1(browser, field)
            wait(browser, "document.getElementById('help').section === %d" % section, "F1 in #%s" % field)
            shown, markup = browser.evaluate(SHOWN)
            if markup != site_markup(site, page):
                failures.append("F1 in #%s: the help shown is not hlptool html's %s" % (field, page))
        # A link of the page (printer, to Saving), clicked inside the element.
        browser.evaluate("document.getElementById('help').shadowRoot.querySelector('.page a[href=\"s2.html\"]').click()")
        wait(browser, "document.getElementById('help').section === 2", "the link to Saving")
        browser.evaluate("location.hash = '#s0'")
        wait(browser, "document.getElementById('help').section === 0", "#s0 after hashchange")
        if browser.evaluate(SHOWN)[1] != site_markup(site, "s0.html"):
            failures.append("#s0: the help shown is not hlptool html's s0.html")
        browser.evaluate("document.getElementById('help').show('printing')")
        wait(browser, "document.getElementById('help').section === 1", "show('printing')")
        browser.evaluate("document.getElementById('help').setAttribute('section', 'Saving')")
        wait(browser, "document.getElementById('help').section === 2", "section=\"Saving\"")
        # The API itself, from the page.
        api = browser.evaluate("""(async () => {
          const { HelpFile, CONTENTS } = await import('./node_modules/helpc-viewer/helpc.mjs');
          const f = await HelpFile.open('app.hlp');
          const page = await f.page(1);
          const found = [];
          for await (const m of f.matches('press')) found.push(m.section);
          return [f.sectionCount, await f.find('SAVING'), f.findIdentifier(10), f.findIdentifier(99),
                  (await f.sections()).map(s => s.identifier), f.areas(), page.title, page.links.length,
                  page.lines[0].map(r => r.text).join(''), found, (await f.page(CONTENTS)).title];
        })()""", wait=True)
        want = [3, 2, 1, -1, [-1, 10, 20], [{"area": 1, "first": 0, "last": 2}], "Printing", 2,
                "Choose a printer and press Print.", [1, 2], "Contents"]
        if api != want:
            failures.append("the API gives %r, not %r" % (api, want))
        if axe and os.path.isfile(axe):
            browser.evaluate(open(axe, encoding="utf-8").read())
            for v in browser.evaluate(AXE.replace("closest('main pre')", "closest('main pre, help-viewer')"), wait=True):
                failures.append("axe: %s at %s" % (v["id"], ", ".join(v["nodes"][:3])))
        elif axe:
            print("notice: %s is not there (npm's axe-core); the application's accessibility is not checked" % axe)
        failures.extend(p for p in browser.problems() if "favicon" not in p)
    finally:
        browser.close()
        server.close()
    for f in failures:
        print("FAIL: " + f)
    if failures:
        return 1
    print("application: the package installed with npm gives F1 context help, links, #sN and show() in <help-viewer>")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
