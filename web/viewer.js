// The help viewer in the browser: the reader of help files, compiled to
// WebAssembly (helpc.js), opens the file that the reader chooses (the file
// picker, a file dropped on the page, or ?file=URL) through HelpFile
// (help_file.js), which fetches what each page needs, and gives each page's
// markup as hlptool html writes it; this script shows the pages, follows
// their links, goes back through the browser's history, follows the
// address's #sN and searches as hlptool view does, a page at a time so that
// the page never stops answering (Esc or a new search cancels it). Nothing
// is fetched but the module and ?file=URL.
"use strict";

(() => {
  const CONTENTS = -1;  // HELPC_CONTENTS
  const $ = (id) => document.getElementById(id);

  let api = null;       // the module
  let file = null;      // the open HelpFile, null for none
  let fileName = "";
  let generation = 0;   // which opening of a file the history's entries belong to
  let count = 0;        // sections
  let section = CONTENTS;
  let depth = 0;        // entries of the history before the page shown
  let match = null;     // the search's match shown: {section, line, from, to}
  let lastWords = "";
  let firstHash = location.hash;
  let searching = null; // the search under way: {cancelled}
  let showing = 0;      // which call of show() is the latest

  function status(message) {
    $("status").textContent = message;
  }

  function title(n) {
    return file.title(n);
  }

  // The file name of a page in hlptool html's site, and back.
  function pageFile(n) {
    return n === CONTENTS ? "index.html" : "s" + n + ".html";
  }
  function pageOf(href) {
    if (href === "index.html") return CONTENTS;
    const m = /^s(\d+)\.html$/.exec(href);
    return m && Number(m[1]) < count ? Number(m[1]) : null;
  }

  function setLink(id, n) {
    const a = $(id);
    a.hidden = n === null;
    if (n !== null) a.setAttribute("href", pageFile(n));
  }

  // Shows page n (a section or the contents), with the marks of the
  // search's matches on it.
  function render(n) {
    section = n;
    const markup = file.pageHtml(n);
    viewer.markup = markup;
    $("page").innerHTML = markup;
    const name = title(n);
    $("title").textContent = n === CONTENTS ? name : n + " " + name;
    document.title = name + " - " + fileName;
    // As the site's pages: previous and next in section order, the
    // contents before the first section.
    setLink("prev", n === CONTENTS ? null : n === 0 ? null : n - 1);
    setLink("up", n === CONTENTS ? null : CONTENTS);
    setLink("next", n === CONTENTS ? (count === 0 ? null : 0) : n + 1 === count ? null : n + 1);
    $("back").disabled = depth === 0;
    showMatches();
    showFaults();
  }

  // Fetches what page n needs, then shows it; false when a later call came
  // first or the page cannot be had.
  async function show(n) {
    const mine = ++showing;
    try {
      await file.ensure(n, 0);
    } catch (e) {
      status(fileName + ": " + e.message);
      return false;
    }
    if (mine !== showing) return false;
    render(n);
    return true;
  }

  function place() {
    return { generation, section, depth, scroll: window.scrollY };
  }

  // Goes to page n as a link does: the page left stays in the history.
  async function go(n, keepMatch) {
    history.replaceState(place(), "");
    if (!keepMatch) match = null;
    depth += 1;
    const shown = await show(n);
    if (!shown) {
      depth -= 1;
      return;
    }
    $("back").disabled = false;
    window.scrollTo(0, 0);
    history.pushState(place(), "", hashOf(n));
  }

  function hashOf(n) {
    return "#" + (n === CONTENTS ? "contents" : "s" + n);
  }

  function back() {
    if (depth > 0) history.back();
  }

  // Each entry of the history keeps where its page was scrolled to.
  history.scrollRestoration = "manual";
  window.addEventListener("popstate", (event) => {
    const s = event.state;
    if (!file || !s || s.generation !== generation) return;
    depth = s.depth;
    show(s.section).then((shown) => { if (shown) window.scrollTo(0, s.scroll); });
  });

  // The address changed by hand or by a script (location.hash = "#s5"):
  // that page, as a link leads to it.
  window.addEventListener("hashchange", () => {
    if (!file || (history.state && history.state.generation === generation && history.state.section === pageOfHash())) return;
    const n = pageOfHash();
    if (n === null) return;
    // The entry that the browser made for the address is the new page's;
    // the one before keeps the page left.
    match = null;
    depth += 1;
    show(n).then((shown) => {
      if (!shown) return;
      window.scrollTo(0, 0);
      history.replaceState(place(), "");
    });
  });

  // The page that the address names: #s12 (a section), #contents, or null.
  function pageOfHash() {
    if (location.hash === "#contents") return CONTENTS;
    const m = /^#s(\d+)$/.exec(location.hash);
    return m && Number(m[1]) < count ? Number(m[1]) : null;
  }

  // The ranges of the cells of `spans` ({line, from, to}, in the order of
  // their lines and cells, none overlapping) on the page shown, one a span
  // (null for one that the page does not hold): the lines of a page are the
  // lines of its <pre> blocks, one cell a character.
  function cellRanges(spans) {
    const ranges = spans.map(() => null);
    let k = 0, line = 0, column = 0, open = null, last = null;
    const passed = (span) => span.line < line || (span.line === line && span.from < column);
    const close = (node, i) => {
      open.setEnd(node, i);
      ranges[k] = open;
      open = null;
      k += 1;
    };
    for (const pre of $("page").querySelectorAll("pre")) {
      const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node && k < spans.length; node = walker.nextNode()) {
        last = node;
        const s = node.data;
        for (let i = 0; i < s.length && k < spans.length; ++i) {
          // Past a span that the page does not hold (none should be).
          while (!open && k < spans.length && passed(spans[k])) k += 1;
          if (open && column === spans[k].to) close(node, i);
          if (!open && k < spans.length && spans[k].line === line && spans[k].from === column) {
            open = document.createRange();
            open.setStart(node, i);
          }
          if (s[i] === "\n") {
            if (open) close(node, i);
            line += 1;
            column = 0;
          } else {
            column += 1;
          }
        }
      }
    }
    if (open && last) close(last, last.data.length);
    return ranges;
  }

  // The matches of the last search on page n, as the view marks them.
  function matchesOn(n) {
    return lastWords === "" ? [] : file.matches(lastWords, n);
  }

  // Marks every match of the last search on the page shown, and the match
  // found, which is brought into view.
  function showMatches() {
    const highlights = window.CSS && CSS.highlights;
    if (highlights) {
      highlights.delete("marks");
      highlights.delete("match");
    }
    const spans = matchesOn(section);
    const ranges = cellRanges(spans);
    const marks = ranges.filter((r) => r !== null);
    if (highlights && marks.length > 0) highlights.set("marks", new Highlight(...marks));
    if (!match || match.section !== section) return;
    const range = ranges[spans.findIndex((m) => m.line === match.line && m.from === match.from)];
    if (!range) return;
    if (highlights) {
      highlights.set("match", new Highlight(range));
    } else {
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    }
    const box = range.getBoundingClientRect();
    const header = document.querySelector("header").getBoundingClientRect().bottom;
    if (box.top < header || box.bottom > window.innerHeight) {
      window.scrollBy(0, box.top - header - (window.innerHeight - header) / 3);
    }
  }

  // As hlptool view's search: letter case ignored, from just after the
  // match shown (or from the top of this page) on, or back from it,
  // through the later (earlier) sections and round again; no words, the
  // last ones. Every match on the page shown is marked. A page at a time,
  // the page answering between them; a new search or Esc cancels it.
  async function search(words, forward) {
    if (!file) return;
    if (words === "") words = lastWords;
    if (words === "") return;
    cancelSearch();
    const mine = { cancelled: false };
    searching = mine;
    lastWords = words;
    const here = match && match.section === section;
    const from = { section, line: here ? match.line : 0, column: here ? match.from + (forward ? 1 : 0) : 0 };
    let next = null;
    const progress = (done, all) => {
      if (searching === mine) status("Searching for " + words + ": " + done + " of " + all + " sections ...");
    };
    try {
      next = searchWorker() ? await workerSearch(mine, words, from, forward, progress)
                    : await file.search(words, from, forward, mine, progress);
    } catch (e) {
      if (searching === mine) status(fileName + ": " + e.message);
      searching = null;
      return;
    }
    if (mine.cancelled) return;
    searching = null;
    if (next === null) {
      showMatches();
      status("Not found: " + words);
      return;
    }
    if (next.section !== section) {
      match = next;
      await go(next.section, true);
    }
    match = next;
    showMatches();
    status("Found in section " + next.section + ", line " + (next.line + 1) + ".");
  }

  // A file read by its ranges (or a large local one) is searched by a
  // worker with a handle of its own on the same bytes; one held whole, in
  // the page, a page at a time between the page's own work.
  let worker = null;
  let workerId = 0;
  const waiting = new Map();  // search id -> {resolve, reject, progress}

  let workerFile = null;  // what the worker opens at the first search: {from, name}

  function startWorker(from, name) {
    stopWorker();
    workerFile = file.byTablesOnly && typeof Worker === "function" && location.protocol !== "file:" ? { from, name } : null;
  }

  // The worker, made at the first search of a file; null where the page
  // searches itself.
  function searchWorker() {
    if (worker || !workerFile) return worker;
    const { from, name } = workerFile;
    workerFile = null;
    try {
      worker = new Worker("search_worker.js");
    } catch (e) {
      worker = null;
      return null;
    }
    worker.onmessage = (event) => {
      const m = event.data, w = waiting.get(m.id);
      if (m.type === "failed" && m.id === undefined) {
        stopWorker();  // the page searches itself, then
        return;
      }
      if (!w) return;
      if (m.type === "progress") w.progress(m.searched, m.count);
      else if (m.type === "found") { waiting.delete(m.id); w.resolve(m.match); }
      else if (m.type === "failed") { waiting.delete(m.id); w.reject(new Error(m.message)); }
    };
    worker.postMessage({ type: "open", from, name });
    return worker;
  }

  function stopWorker() {
    if (worker) worker.terminate();
    worker = null;
    workerFile = null;
    for (const w of waiting.values()) w.resolve(null);
    waiting.clear();
  }

  function workerSearch(mine, words, from, forward, progress) {
    const id = ++workerId;
    mine.id = id;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject, progress });
      worker.postMessage({ type: "search", id, words, from, forward });
    });
  }

  function cancelSearch() {
    if (!searching) return false;
    if (worker && searching.id !== undefined) {
      worker.postMessage({ type: "cancel" });
      const w = waiting.get(searching.id);
      waiting.delete(searching.id);
      if (w) w.resolve(null);
    }
    searching.cancelled = true;
    searching = null;
    status("Search cancelled.");
    return true;
  }

  function showFaults() {
    const list = $("fault-list");
    const faults = file ? file.faults() : [];
    if (list.childElementCount === faults.length) return;
    list.replaceChildren(...faults.map((f) => {
      const item = document.createElement("li");
      item.textContent = fileName + ": offset " + f.offset + ": " + f.what;
      return item;
    }));
    $("faults-title").textContent = faults.length === 1 ? "1 fault" : faults.length + " faults";
    $("faults").hidden = faults.length === 0;
  }

  // Opens a help file: bytes, a File, or a URL.
  async function open(from, name) {
    cancelSearch();
    if (file) file.close();
    stopWorker();
    file = null;
    fileName = name;
    generation += 1;
    match = null;
    const mine = generation;
    let opened;
    try {
      opened = await HelpFile.open(api, from, name);
    } catch (e) {
      if (mine !== generation) return;
      count = 0;
      showFaults();
      $("words").disabled = true;
      $("find").disabled = true;
      $("page").replaceChildren();
      $("title").textContent = name;
      status(name + ": " + (typeof from === "string" ? "cannot be fetched (" + e.message + ")" : e.message));
      return;
    }
    if (mine !== generation) {
      opened.close();
      return;
    }
    file = opened;
    viewer.file = file;
    startWorker(from, name);
    count = file.sectionCount;
    $("words").disabled = false;
    $("find").disabled = false;
    // The first file opened shows the section that the address names
    // (#s12), every other one its contents.
    const m = /^#s(\d+)$/.exec(firstHash);
    firstHash = "";
    depth = 0;
    const first = m && Number(m[1]) < count ? Number(m[1]) : CONTENTS;
    if (!(await show(first))) await show(CONTENTS);
    history.replaceState(place(), "", hashOf(section));
    const damaged = file.faults().length > 0;
    status(!damaged ? name + ": " + count + (count === 1 ? " section" : " sections")
                    : name + ": the help file has faults; shown as far as it can be read");
  }

  function openChosen(chosen) {
    if (!chosen) return;
    open(chosen, chosen.name);
  }

  function openUrl(url) {
    const name = decodeURIComponent(url.replace(/[?#].*$/, "").replace(/^.*\//, "")) || url;
    status("Loading " + url + " ...");
    open(new URL(url, location.href).href, name);
  }

  // Links of the pages and of the bar lead to pages of the file.
  document.addEventListener("click", (event) => {
    const a = event.target.closest("a[href]");
    if (!a || !file) return;
    const n = pageOf(a.getAttribute("href"));
    if (n === null) return;
    event.preventDefault();
    go(n);
  });
  $("back").addEventListener("click", back);
  $("search").addEventListener("submit", (event) => {
    event.preventDefault();
    // The keys go back to the page, so that n and N go on from here.
    $("words").blur();
    search($("words").value, true);
  });
  $("file").addEventListener("change", (event) => openChosen(event.target.files[0]));

  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    openChosen(event.dataTransfer.files[0]);
  });

  // The keys of hlptool view where they mean nothing else here: Backspace
  // back, ] and [ the next and previous section, c the contents, / the
  // search, n and N its next and previous match; the arrows left and right
  // the previous and next page, as on the site's pages.
  document.addEventListener("keydown", (event) => {
    if (event.key === "Escape" && cancelSearch()) {
      event.preventDefault();
      return;
    }
    if (!file || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target.closest("input, textarea, select")) return;
    const to = (id) => { if (!$(id).hidden) go(pageOf($(id).getAttribute("href"))); };
    switch (event.key) {
      case "Backspace": back(); break;
      case "]": case "ArrowRight": to("next"); break;
      case "[": case "ArrowLeft": to("prev"); break;
      case "c": if (section !== CONTENTS) go(CONTENTS); break;
      case "/": $("words").focus(); break;
      case "n": search("", true); break;
      case "N": search("", false); break;
      default: return;
    }
    event.preventDefault();
  });

  // What the page holds for those who look at it from outside (the tests):
  // the markup shown, and a way to open bytes.
  const viewer = { markup: "", open, section: () => section, depth: () => depth, ready: false, file: null,
                   searching: () => searching !== null, worker: () => worker !== null || workerFile !== null };
  window.helpcViewer = viewer;

  if (typeof HelpcModule !== "function") {
    status("The viewer's module (helpc.js) did not load.");
    return;
  }
  HelpcModule().then((module) => {
    api = module;
    const style = document.createElement("style");
    const css = api._helpc_web_palette_css(0, 0), buf = api._malloc(css + 1);
    api._helpc_web_palette_css(buf, css + 1);
    style.textContent = api.UTF8ToString(buf, css);
    api._free(buf);
    document.head.append(style);
    $("version").textContent = "libhelpc " + api.UTF8ToString(api._helpc_version());
    viewer.ready = true;
    const url = new URLSearchParams(location.search).get("file");
    if (url) openUrl(url);
  }, (e) => {
    status("The viewer's module cannot start (" + e.message + ")" +
           (location.protocol === "file:" ? ": open this page from a web server, or build it with HELPC_WASM_SINGLE_FILE" : ""));
  });
})();
