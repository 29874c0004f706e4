// The help viewer in the browser: the reader of help files, compiled to
// WebAssembly (helpc.js), opens the file that the reader chooses (the file
// picker, a file dropped on the page, or ?file=URL) and gives each page's
// markup as hlptool html writes it; this script shows the pages, follows
// their links, goes back through the browser's history and searches as
// hlptool view does. Nothing is fetched but the module and ?file=URL.
"use strict";

(() => {
  const CONTENTS = -1;  // HELPC_CONTENTS
  const $ = (id) => document.getElementById(id);

  let api = null;       // the module
  let file = 0;         // the open file's handle, 0 for none
  let fileName = "";
  let generation = 0;   // which opening of a file the history's entries belong to
  let count = 0;        // sections
  let section = CONTENTS;
  let depth = 0;        // entries of the history before the page shown
  let match = null;     // the search's match shown: {section, line, from, to}
  let lastWords = "";
  let firstHash = location.hash;

  // A string from a snprintf-style call: call(buf, size) gives the length.
  function text(call) {
    const length = call(0, 0);
    const buf = api._malloc(length + 1);
    if (!buf) return "";
    try {
      call(buf, length + 1);
      return api.UTF8ToString(buf, length);
    } finally {
      api._free(buf);
    }
  }

  function cString(s, use) {
    const size = api.lengthBytesUTF8(s) + 1;
    const buf = api._malloc(size);
    try {
      api.stringToUTF8(s, buf, size);
      return use(buf);
    } finally {
      api._free(buf);
    }
  }

  function status(message) {
    $("status").textContent = message;
  }

  function title(n) {
    return text((b, s) => api._helpc_section_title(file, n, b, s));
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
    const markup = text((b, s) => api._helpc_web_page_html(file, n, b, s));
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
  }

  function place() {
    return { generation, section, depth, scroll: window.scrollY };
  }

  // Goes to page n as a link does: the page left stays in the history.
  function go(n) {
    history.replaceState(place(), "");
    depth += 1;
    match = null;
    render(n);
    window.scrollTo(0, 0);
    history.pushState(place(), "", "#" + (n === CONTENTS ? "contents" : "s" + n));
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
    render(s.section);
    window.scrollTo(0, s.scroll);
  });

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
    if (lastWords === "") return [];
    return cString(lastWords, (w) => {
      const count = api._helpc_web_page_matches(file, w, n, 0, 0);
      if (count <= 0) return [];
      const out = api._malloc(16 * count);
      if (!out) return [];
      try {
        api._helpc_web_page_matches(file, w, n, out, count);
        return Array.from({ length: count }, (_, k) => matchAt(out + 16 * k));
      } finally {
        api._free(out);
      }
    });
  }

  // A helpc_match of the module's memory.
  function matchAt(at) {
    const [n, line, from, to] = [0, 1, 2, 3].map((k) => api.HEAP32[(at >> 2) + k]);
    return { section: n, line, from, to };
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
  // last ones. Every match on the page shown is marked.
  function search(words, forward) {
    if (!file) return;
    if (words === "") words = lastWords;
    if (words === "") return;
    lastWords = words;
    const here = match && match.section === section;
    const out = api._malloc(16);
    if (!out) return;
    try {
      const found = cString(words, (w) => api._helpc_web_search(
          file, w, section, here ? match.line : 0, here ? match.from + (forward ? 1 : 0) : 0, forward ? 1 : 0, out));
      if (found !== 1) {
        showMatches();
        status(found === 0 ? "Not found: " + words : api.UTF8ToString(api._helpc_strerror(found)));
        return;
      }
      const next = matchAt(out);
      if (next.section !== section) go(next.section);
      match = next;
      showMatches();
      status("Found in section " + next.section + ", line " + (next.line + 1) + ".");
    } finally {
      api._free(out);
    }
  }

  function showFaults() {
    const list = $("fault-list");
    list.replaceChildren();
    const faults = file ? api._helpc_fault_count(file) : 0;
    const offset = api._malloc(8);
    try {
      for (let i = 0; i < faults; ++i) {
        const what = text((b, s) => api._helpc_fault(file, i, offset, b, s));
        const at = api.HEAPU32[offset >> 2] + api.HEAPU32[(offset >> 2) + 1] * 2 ** 32;
        const item = document.createElement("li");
        item.textContent = fileName + ": offset " + at + ": " + what;
        list.append(item);
      }
    } finally {
      api._free(offset);
    }
    $("faults-title").textContent = faults === 1 ? "1 fault" : faults + " faults";
    $("faults").hidden = faults === 0;
  }

  // Opens a help file from its bytes.
  function open(bytes, name) {
    if (file) api._helpc_close(file);
    file = 0;
    const data = api._malloc(Math.max(bytes.length, 1));
    const out = api._malloc(4);
    let code = -2;  // HELPC_E_MEMORY, where the bytes find no room
    try {
      if (data && out) {
        api.HEAPU8.set(bytes, data);
        code = api._helpc_open_memory(data, bytes.length, out);
        file = api.HEAPU32[out >> 2];
      }
    } finally {
      api._free(out);
      api._free(data);
    }
    fileName = name;
    generation += 1;
    match = null;
    showFaults();
    const ready = file !== 0;
    $("words").disabled = !ready;
    $("find").disabled = !ready;
    if (!ready) {
      count = 0;
      $("page").replaceChildren();
      $("title").textContent = name;
      status(name + ": " + api.UTF8ToString(api._helpc_strerror(code)));
      return;
    }
    count = api._helpc_section_count(file);
    // The first file opened shows the section that the address names
    // (#s12), every other one its contents.
    const m = /^#s(\d+)$/.exec(firstHash);
    firstHash = "";
    depth = 0;
    render(m && Number(m[1]) < count ? Number(m[1]) : CONTENTS);
    history.replaceState(place(), "", "#" + (section === CONTENTS ? "contents" : "s" + section));
    // A damaged file opens as a sound one does; its faults tell it apart.
    status(api._helpc_fault_count(file) === 0 ? name + ": " + count + (count === 1 ? " section" : " sections")
                                              : name + ": the help file has faults; shown as far as it can be read");
  }

  function openChosen(chosen) {
    if (!chosen) return;
    chosen.arrayBuffer().then((b) => open(new Uint8Array(b), chosen.name),
                              (e) => status(chosen.name + ": cannot be read (" + e.message + ")"));
  }

  function openUrl(url) {
    const name = decodeURIComponent(url.replace(/[?#].*$/, "").replace(/^.*\//, "")) || url;
    status("Loading " + url + " ...");
    fetch(url).then((r) => {
      if (!r.ok) throw new Error("HTTP status " + r.status);
      return r.arrayBuffer();
    }).then((b) => open(new Uint8Array(b), name), (e) => status(url + ": cannot be fetched (" + e.message + ")"));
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
  const viewer = { markup: "", open, section: () => section, depth: () => depth, ready: false };
  window.helpcViewer = viewer;

  if (typeof HelpcModule !== "function") {
    status("The viewer's module (helpc.js) did not load.");
    return;
  }
  HelpcModule().then((module) => {
    api = module;
    const style = document.createElement("style");
    style.textContent = text((b, s) => api._helpc_web_palette_css(b, s));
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
