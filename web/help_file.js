// A help file in the browser, read by the WebAssembly module (helpc.js) from
// bytes that this script fetches as the reader needs them: from a URL by
// HTTP range requests (the trailer and tables first, then the headings of
// the contents, then one body for each page shown), from a local file (the
// file picker, a drop) by slices of it, or from bytes in memory. A file of
// at most WHOLE bytes, or one whose server ignores ranges, is read whole.
// The bodies fetched are kept up to a bound, the least recently used
// dropped first. A classic script, for the page and for a worker alike:
// it defines HelpFile.
"use strict";

var HelpFile = (() => {
  const CONTENTS = -1;           // HELPC_CONTENTS
  const HELPC_E_MEMORY = -2;      // helpc.h
  const TABLES = 4 * 8 + 8 * 4000 + 10;  // the most bytes a file's tables take
  const WHOLE = 1 << 20;         // files up to this size are read whole
  const LOCAL_WHOLE = 16 << 20;  // and local files up to this one
  const KEPT = 8 << 20;          // the bytes of bodies kept
  const HEADING = 64;            // the bytes fetched for a heading first
  const RANGES = 256;            // ranges in one request
  const CHUNK = 1 << 20;         // bodies fetched together for a search

  // Where the bytes come from: fetch(first, length) gives a list of
  // {offset, bytes} that hold them (a server may send more).
  function urlSource(url) {
    const source = {
      url, transferred: 0, requests: 0,
      async get(spans) {
        const header = "bytes=" + spans.map(([a, n]) => a + "-" + (a + n - 1)).join(",");
        const r = await fetch(url, { headers: { Range: header }, cache: "no-store" });
        source.requests += 1;
        if (r.status === 200) {
          const all = new Uint8Array(await r.arrayBuffer());
          source.transferred += all.length;
          return { whole: all, parts: [{ offset: 0, bytes: all }] };
        }
        if (r.status !== 206) throw new Error("HTTP status " + r.status);
        const body = new Uint8Array(await r.arrayBuffer());
        source.transferred += body.length;
        const type = r.headers.get("Content-Type") || "";
        const boundary = /multipart\/byteranges;\s*boundary="?([^";]+)"?/i.exec(type);
        if (!boundary) {
          const m = /bytes (\d+)-(\d+)\/(\d+|\*)/.exec(r.headers.get("Content-Range") || "");
          if (!m) throw new Error("a range came without its Content-Range");
          return { size: m[3] === "*" ? null : Number(m[3]), parts: [{ offset: Number(m[1]), bytes: body }] };
        }
        return { parts: multipart(body, boundary[1]) };
      },
    };
    return source;
  }

  // The parts of a multipart/byteranges body.
  function multipart(body, boundary) {
    const parts = [];
    const text = new TextDecoder("latin1");
    const mark = new TextEncoder().encode("--" + boundary);
    let at = indexOf(body, mark, 0);
    while (at >= 0) {
      at += mark.length;
      if (body[at] === 45 && body[at + 1] === 45) break;  // the closing "--"
      const end = indexOf(body, new Uint8Array([13, 10, 13, 10]), at);
      if (end < 0) break;
      const head = text.decode(body.subarray(at, end));
      const m = /content-range:\s*bytes (\d+)-(\d+)/i.exec(head);
      if (!m) throw new Error("a part of the ranges came without its Content-Range");
      const first = Number(m[1]), length = Number(m[2]) - first + 1;
      parts.push({ offset: first, bytes: body.subarray(end + 4, end + 4 + length) });
      at = indexOf(body, mark, end + 4 + length);
    }
    return parts;
  }

  function indexOf(bytes, needle, from) {
    outer: for (let i = from; i + needle.length <= bytes.length; ++i) {
      for (let k = 0; k < needle.length; ++k) if (bytes[i + k] !== needle[k]) continue outer;
      return i;
    }
    return -1;
  }

  function blobSource(blob) {
    return {
      transferred: 0, requests: 0,
      async get(spans) {
        const parts = [];
        for (const [a, n] of spans) {
          const bytes = new Uint8Array(await blob.slice(a, a + n).arrayBuffer());
          this.transferred += bytes.length;
          this.requests += 1;
          parts.push({ offset: a, bytes });
        }
        return { parts };
      },
    };
  }

  class HelpFile {
    // Opens `from`: a URL (a string), a Blob or File, or bytes (a
    // Uint8Array or ArrayBuffer), with the module `api` (HelpcModule's).
    // Resolves to the file; a file with faults opens as far as it reads
    // (faults() lists them), one that cannot be read rejects.
    static async open(api, from, name) {
      const f = new HelpFile(api, name || (typeof from === "string" ? from : from.name || "help file"));
      if (typeof from === "string") {
        f.source = urlSource(from);
        const probe = await f.source.get([[0, 1]]);  // the size, and whether the server takes ranges
        if (probe.whole) {
          f.begin(probe.whole.length);
          f.put(0, probe.whole, true);
          f.read(false);
        } else {
          if (probe.size === null) throw new Error("the server does not say the file's size");
          await f.byTables(probe.size, WHOLE);
        }
      } else if (typeof Blob !== "undefined" && from instanceof Blob) {
        f.source = blobSource(from);
        await f.byTables(from.size, LOCAL_WHOLE);
      } else {
        const bytes = from instanceof Uint8Array ? from : new Uint8Array(from);
        f.begin(bytes.length);
        f.put(0, bytes, true);
        f.read(false);
      }
      return f;
    }

    constructor(api, name) {
      this.api = api;
      this.name = name;
      this.handle = 0;
      this.source = null;
      this.byTablesOnly = false;
      this.code = 0;
      this.inflight = new Map();  // section -> the fetch of the bodies from it on
    }

    begin(size) {
      this.size = size;
      this.handle = this.api._helpc_web_new(size, this.byTablesOnly ? KEPT : 0);
      if (!this.handle) throw new Error(this.api.UTF8ToString(this.api._helpc_strerror(HELPC_E_MEMORY)));
    }

    put(offset, bytes, keep) {
      const api = this.api;
      const at = api._malloc(Math.max(bytes.length, 1));
      if (!at) throw new Error(api.UTF8ToString(api._helpc_strerror(HELPC_E_MEMORY)));
      try {
        api.HEAPU8.set(bytes, at);
        const code = api._helpc_web_put(this.handle, offset, at, bytes.length, keep ? 1 : 0);
        if (code < 0) throw new Error(api.UTF8ToString(api._helpc_strerror(code)));
      } finally {
        api._free(at);
      }
    }

    has(offset, length) { return this.api._helpc_web_has(this.handle, offset, length) === 1; }

    read(tablesOnly) {
      const code = this.api._helpc_web_read(this.handle, tablesOnly ? 1 : 0);
      if (code < 0) throw new Error(this.api.UTF8ToString(this.api._helpc_strerror(code)));
      this.code = code;
      this.count = this.api._helpc_web_section_count(this.handle);
    }

    // Reads a file of `size` bytes by its tables, or whole when it is small.
    async byTables(size, whole) {
      if (size <= whole) {
        const got = await this.source.get([[0, Math.max(size, 1)]]);
        const bytes = got.whole || got.parts[0].bytes;
        this.begin(bytes.length);
        this.put(0, bytes, true);
        this.read(false);
        return;
      }
      this.byTablesOnly = true;
      this.begin(size);
      const tail = Math.min(size, TABLES);
      await this.fetch([[size - tail, tail]], true);
      this.read(true);
    }

    // Fetches spans ([offset, length]) and hands their bytes in.
    async fetch(spans, keep) {
      for (let i = 0; i < spans.length; i += RANGES) {
        const got = await this.source.get(spans.slice(i, i + RANGES));
        for (const p of got.parts) this.put(p.offset, p.bytes, keep);
      }
    }

    // The names of every section, for the contents and a search by name:
    // the headings are fetched once, when first needed (a section's own
    // page names it from its body).
    names() {
      if (!this.byTablesOnly) return Promise.resolve();
      if (!this.named) this.named = this.headings();
      return this.named;
    }

    // The headings of every section: the first bytes of each body, then
    // the rest of those that are longer.
    async headings() {
      const spans = [];
      for (let n = 0; n < this.count; ++n) {
        const { offset, size } = this.body(n);
        if (size > 0 && offset < this.size) spans.push([offset, Math.min(size, HEADING, this.size - offset)]);
      }
      await this.fetch(spans, true);
      for (;;) {
        const missing = this.call2((a, b) => this.api._helpc_web_take_headings(this.handle, a, b));
        if (missing.result <= 0) break;
        const n = missing.a, need = missing.b;
        const { offset } = this.body(n);
        if (need === 0 || this.has(offset, need)) break;  // not to be had: the body check names it
        await this.fetch([[offset, need]], true);
      }
    }

    // Calls f(a, b) with two int results; gives {result, a, b}.
    call2(f) {
      const api = this.api, out = api._malloc(8);
      try {
        const result = f(out, out + 4);
        return { result, a: api.HEAP32[out >> 2], b: api.HEAP32[(out >> 2) + 1] };
      } finally {
        api._free(out);
      }
    }

    body(n) {
      const api = this.api, out = api._malloc(16);
      try {
        if (api._helpc_web_body(this.handle, n, out, out + 8) !== 0) return { offset: 0, size: 0 };
        return { offset: api.HEAPF64[out >> 3], size: api.HEAP32[(out + 8) >> 2] };
      } finally {
        api._free(out);
      }
    }

    // Makes page n showable: its body fetched (with the bodies after it,
    // up to `ahead` bytes) and checked. False when it is not sound.
    async ensure(n, ahead) {
      if (!this.byTablesOnly) return true;
      if (n === CONTENTS) {
        await this.names();
        return true;
      }
      const { offset, size } = this.body(n);
      if (!this.has(offset, size) && offset + size <= this.size) {
        const next = await this.fetchBodies(n, ahead);
        // Reading ahead: the bodies after these come while these are read.
        if (ahead && next < this.count && !this.inflight.has(next)) this.fetchBodies(next, ahead).catch(() => {});
      }
      return this.api._helpc_web_take_body(this.handle, n) === 1;
    }

    // Fetches the body of section n and those right after it, up to
    // `ahead` bytes in all, each handed in as a block of its own (so that
    // each is dropped alone); the section after the last one fetched.
    fetchBodies(n, ahead) {
      if (this.inflight.has(n)) return this.inflight.get(n);
      const task = (async () => {
        const { offset, size } = this.body(n);
        let end = offset + size, k = n + 1;
        while (ahead && k < this.count) {
          const b = this.body(k);
          if (b.offset !== end || end + b.size - offset > ahead || end + b.size > this.size) break;
          end += b.size;
          k += 1;
        }
        const got = await this.source.get([[offset, end - offset]]);
        for (const p of got.parts) {
          for (let m = n; m < k; ++m) {
            const b = m === n ? { offset, size } : this.body(m);
            const from = b.offset - p.offset;
            if (from >= 0 && from + b.size <= p.bytes.length) this.put(b.offset, p.bytes.subarray(from, from + b.size), false);
          }
        }
        return k;
      })();
      this.inflight.set(n, task);
      const done = () => this.inflight.delete(n);
      task.then(done, done);
      return task;
    }

    text(call) {
      const api = this.api, length = call(0, 0), buf = api._malloc(length + 1);
      if (!buf) return "";
      try {
        call(buf, length + 1);
        return api.UTF8ToString(buf, length);
      } finally {
        api._free(buf);
      }
    }

    withString(s, use) {
      const api = this.api, size = api.lengthBytesUTF8(s) + 1, buf = api._malloc(size);
      try {
        api.stringToUTF8(s, buf, size);
        return use(buf);
      } finally {
        api._free(buf);
      }
    }

    get sectionCount() { return this.count; }
    title(n) { return this.text((b, s) => this.api._helpc_web_title(this.handle, n, b, s)); }
    pageHtml(n) { return this.text((b, s) => this.api._helpc_web_page_html(this.handle, n, b, s)); }
    pageText(n) { return this.text((b, s) => this.api._helpc_web_page_text(this.handle, n, b, s)); }
    async page(n) { await this.ensure(n, 0); return this.pageHtml(n); }
    // The section that a name names (as the compiler normalises names), or
    // a section number; -1 for none.
    async findName(name) {
      await this.names();
      return this.withString(name, (w) => this.api._helpc_web_find_name(this.handle, w));
    }
    findIdentifier(id) { return this.api._helpc_web_find_identifier(this.handle, id); }
    identifier(n) { return this.api._helpc_web_identifier(this.handle, n); }
    pageModel(n) {
      const json = this.text((b, s) => this.api._helpc_web_page_json(this.handle, n, b, s));
      return json === "" ? null : JSON.parse(json);
    }
    areas() {
      const out = [];
      for (let k = 1; k <= this.api._helpc_web_area_count(this.handle); ++k) {
        const r = this.call2((a, b) => this.api._helpc_web_area(this.handle, k, a, b));
        out.push({ area: k, first: r.a, last: r.b });
      }
      return out;
    }
    faults() {
      const api = this.api, out = [], at = api._malloc(8);
      try {
        for (let i = 0; i < api._helpc_web_fault_count(this.handle); ++i) {
          const what = this.text((b, s) => api._helpc_web_fault(this.handle, i, at, b, s));
          out.push({ offset: api.HEAPF64[at >> 3], what });
        }
      } finally {
        api._free(at);
      }
      return out;
    }
    // The matches of `words` on page n (shown: its body taken), as
    // hlptool view marks them: [{section, line, from, to}].
    matches(words, n) {
      if (words === "") return [];
      const api = this.api;
      return this.withString(words, (w) => {
        const count = api._helpc_web_page_matches(this.handle, w, n, 0, 0);
        if (count <= 0) return [];
        const out = api._malloc(16 * count);
        try {
          api._helpc_web_page_matches(this.handle, w, n, out, count);
          return Array.from({ length: count }, (_, k) => {
            const [section, line, from, to] = [0, 1, 2, 3].map((i) => api.HEAP32[((out + 16 * k) >> 2) + i]);
            return { section, line, from, to };
          });
        } finally {
          api._free(out);
        }
      });
    }

    // As hlptool view's search: the next match of `words` after {section,
    // line, column} (forward) or the last one before it, through the later
    // (earlier) sections and round again to that section; from the
    // contents the file's first or last. The reader's search across pages,
    // which reads the stored bytes of each body once: it goes through the
    // bodies that are here, a bounded amount a call, and asks for the next
    // one it needs, which is fetched (forward with the bodies after it)
    // while the page runs on; `signal.cancelled` stops it (null),
    // `progress(searched, count)` hears how far it came. The match or null.
    async search(words, from, forward, signal, progress) {
      if (words === "") return null;
      const api = this.api;
      const code = this.withString(words, (w) =>
        api._helpc_web_search_start(this.handle, w, from.section, from.line, from.column, forward ? 1 : 0));
      if (code < 0) throw new Error(api.UTF8ToString(api._helpc_strerror(code)));
      const out = api._malloc(20);
      try {
        let slice = Date.now(), searched = 0;
        for (;;) {
          if (signal && signal.cancelled) return null;
          const r = api._helpc_web_search_step(this.handle, 2 << 20, out, out + 16);
          if (r < 0) throw new Error(api.UTF8ToString(api._helpc_strerror(r)));
          if (r === 1) {
            const [section, line, fromCell, to] = [0, 1, 2, 3].map((i) => api.HEAP32[(out >> 2) + i]);
            return { section, line, from: fromCell, to };
          }
          if (r === 0) return null;
          const need = api.HEAP32[(out + 16) >> 2];
          if (need >= 0) {
            const start = Math.max(from.section, 0);
            searched = forward ? (need - start + this.count) % this.count : (start - need + this.count) % this.count;
          }
          if (need >= 0 && this.byTablesOnly) {
            const { offset, size } = this.body(need);
            if (!this.has(offset, size)) {
              if (forward) {
                const next = await this.fetchBodies(need, CHUNK);
                if (next < this.count && !this.inflight.has(next)) this.fetchBodies(next, CHUNK).catch(() => {});
              } else {
                await this.fetchBodies(need, 0);
              }
            }
          }
          if (Date.now() - slice > 20) {
            if (progress) progress(searched, this.count);
            await new Promise((r) => setTimeout(r, 0));
            slice = Date.now();
          }
        }
      } finally {
        api._free(out);
      }
    }

    close() {
      if (this.handle) this.api._helpc_web_free(this.handle);
      this.handle = 0;
    }
  }

  HelpFile.CONTENTS = CONTENTS;
  return HelpFile;
})();
