// helpc-viewer: help files in the browser, as an ES module. The reader of
// help files (helpc.js and helpc.wasm, the reader's own C++ compiled to
// WebAssembly) and HelpFile (help_file.js) are loaded from beside this file
// on first use; a file is opened from a URL (read by HTTP range requests
// where the server takes them), a File or Blob, or bytes.
//
//   import { HelpFile } from "helpc-viewer";
//   const help = await HelpFile.open("app.hlp");
//   const n = help.findIdentifier(42);          // context help: \section Name\'42'
//   const page = await help.page(n);            // {html, text, lines, links, title}
//   for await (const m of help.matches("printer")) ...
//
// The types are in helpc.d.ts.

const base = new URL(".", import.meta.url);
let loading = null;

// A classic script beside this module, in a page or a (classic) worker.
function script(name) {
  const url = new URL(name, base).href;
  if (typeof importScripts === "function") {
    importScripts(url);
    return Promise.resolve();
  }
  return new Promise((resolve, reject) => {
    const s = document.createElement("script");
    s.src = url;
    s.onload = resolve;
    s.onerror = () => reject(new Error(url + " did not load"));
    document.head.append(s);
  });
}

/** The WebAssembly module, loaded once. */
export function loadModule() {
  if (!loading) {
    loading = (async () => {
      if (typeof globalThis.HelpcModule !== "function") await script("helpc.js");
      if (typeof globalThis.HelpFile !== "function") await script("help_file.js");
      return globalThis.HelpcModule({ locateFile: (path) => new URL(path, base).href });
    })();
    loading.catch(() => { loading = null; });
  }
  return loading;
}

/** The page of the contents, in place of a section number. */
export const CONTENTS = -1;

/** The colour classes of a page's markup (f0-f15, b0-b15), as CSS. */
export async function paletteCss() {
  const api = await loadModule();
  const n = api._helpc_web_palette_css(0, 0), buf = api._malloc(n + 1);
  try {
    api._helpc_web_palette_css(buf, n + 1);
    return api.UTF8ToString(buf, n);
  } finally {
    api._free(buf);
  }
}

export class HelpFile {
  #file;

  constructor(file) {
    this.#file = file;
  }

  /** Opens a help file: a URL, a File or Blob, or bytes. */
  static async open(source, options = {}) {
    const api = await loadModule();
    return new HelpFile(await globalThis.HelpFile.open(api, source, options.name));
  }

  get name() { return this.#file.name; }
  get sectionCount() { return this.#file.sectionCount; }
  /** Bytes of the file fetched so far, and in how many requests. */
  get transferred() { return this.#file.source ? this.#file.source.transferred : this.#file.size; }
  get requests() { return this.#file.source ? this.#file.source.requests : 0; }

  /** The faults found so far ({offset, what}); a file read by its ranges
   * adds those of each page as it is read. */
  faults() { return this.#file.faults(); }

  /** Every section: its number, title and identifier (-1 for none). */
  async sections() {
    await this.#file.names();
    return Array.from({ length: this.sectionCount }, (_, n) => this.#section(n));
  }

  #section(n) {
    return { number: n, title: this.#file.title(n), identifier: this.#file.identifier(n) };
  }

  /** The title of a section (or of CONTENTS). */
  async title(n) {
    if (n === CONTENTS) await this.#file.names();
    else await this.#file.ensure(n, 0);
    return this.#file.title(n);
  }

  /** The section that a name names (letter case and blanks as the compiler
   * takes them), or that a number written as text names; -1 for none. */
  find(name) { return this.#file.findName(String(name)); }

  /** The first section whose heading gave it this context identifier; -1. */
  findIdentifier(identifier) { return this.#file.findIdentifier(identifier); }

  /** The areas: {area, first, last}, first and last -1 for an empty one. */
  areas() { return this.#file.areas(); }

  /** A page (a section, or CONTENTS): its title, its markup as hlptool html
   * writes it, its text, and its display model (lines of runs, links);
   * null when its body cannot be read soundly. */
  async page(n) {
    if (!(await this.#file.ensure(n, 0))) return null;
    const model = this.#file.pageModel(n);
    if (!model) return null;
    return {
      section: n, title: this.#file.title(n), html: this.#file.pageHtml(n), text: this.#file.pageText(n),
      lines: model.lines, links: model.links,
    };
  }

  /** The next match of `words` after `from` ({section, line, column}; the
   * file's start by default), or the last before it (`forward` false),
   * round the file as hlptool view's search goes; null for none, or when
   * `signal` (an AbortSignal) aborts. `onProgress(searched, count)`. One
   * search at a time on a file. */
  search(words, { from = { section: CONTENTS, line: 0, column: 0 }, forward = true, signal, onProgress } = {}) {
    const cancel = { get cancelled() { return !!(signal && signal.aborted); } };
    return this.#file.search(words, from, forward, cancel, onProgress);
  }

  /** Every match of `words` in the file, in the order of its sections,
   * lines and cells, as they are found. One search at a time on a file. */
  async *matches(words, { signal, onProgress } = {}) {
    let from = { section: CONTENTS, line: 0, column: 0 }, last = null;
    for (;;) {
      const m = await this.search(words, { from, forward: true, signal, onProgress });
      // The search goes round the file: it is over when it comes back.
      if (!m || (last && (m.section < last.section || (m.section === last.section &&
          (m.line < last.line || (m.line === last.line && m.from <= last.from)))))) return;
      yield m;
      last = m;
      from = { section: m.section, line: m.line, column: m.from + 1 };
    }
  }

  /** The matches of `words` on a page already read (as page() leaves it). */
  pageMatches(words, n) { return this.#file.matches(words, n); }

  close() { this.#file.close(); }
}
