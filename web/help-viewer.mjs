// <help-viewer src="app.hlp" section="Printing">: the pages of a help file
// inside a web application. The element shows the section that `section`
// names (a name, or a section number written as digits; the contents
// without it), follows the links of its pages itself, and shows the page
// that the address names (#s12, #contents) when the address changes.
// show(nameOrIdentifier) shows a page by its name (a string) or by its
// context identifier (a number: \section Name\'42'), as an application's F1
// key asks for it. A "help-show" event tells each page shown.
import { CONTENTS, HelpFile, paletteCss } from "./helpc.mjs";

const STYLE = `
:host { display: block; background: #000000; color: #aaaaaa; }
:host([hidden]) { display: none; }
nav { position: sticky; top: 0; display: flex; gap: 1em; align-items: center; padding: 2px 8px;
      font: 14px/20px sans-serif; background: #aaaaaa; color: #000000; }
nav a { color: #0000aa; }
nav a[hidden] { display: none; }
h2 { font: bold 14px/20px sans-serif; margin: 0; }
.page { padding: 4px 8px; }
.page pre { margin: 0; font: 16px/20px monospace; }
pre.text { white-space: pre-wrap; overflow-wrap: anywhere; }
pre.art { white-space: pre; overflow-x: auto; overflow-y: hidden; }
pre a { text-decoration: underline; text-underline-offset: 3px; }
pre a:hover, pre a:focus { outline: 1px solid #ffffff; }
p.status { font: 14px/20px sans-serif; margin: 0; padding: 2px 8px; }
`;

export class HelpViewer extends HTMLElement {
  static observedAttributes = ["src", "section"];
  #file = null;
  #section = null;
  #opening = null;
  #generation = 0;
  #shown = 0;
  #ready = null;
  #resolveReady = null;
  #markup = "";

  constructor() {
    super();
    const root = this.attachShadow({ mode: "open" });
    root.innerHTML = `<style>${STYLE}</style><style class="palette"></style>
<nav aria-label="Help pages"><a class="prev" href="#" hidden>previous</a><a class="up" href="#" hidden>contents</a>` +
      `<a class="next" href="#" hidden>next</a><h2 class="title"></h2></nav>
<div class="page" part="page"></div><p class="status" role="status"></p>`;
    this.#ready = new Promise((resolve) => { this.#resolveReady = resolve; });
    root.addEventListener("click", (event) => this.#click(event));
    this.onHash = () => this.#followHash();
  }

  connectedCallback() {
    window.addEventListener("hashchange", this.onHash);
    paletteCss().then((css) => { this.shadowRoot.querySelector("style.palette").textContent = css; },
                      (e) => this.#status("The help viewer's module cannot start (" + e.message + ")"));
    if (this.getAttribute("src") && !this.#opening) this.#open(this.getAttribute("src"));
  }

  disconnectedCallback() {
    window.removeEventListener("hashchange", this.onHash);
  }

  attributeChangedCallback(name, before, after) {
    if (!this.isConnected || before === after) return;
    if (name === "src") this.#open(after);
    else if (name === "section" && this.#file) this.show(after === null ? "" : after);
  }

  get file() { return this.#file; }
  get section() { return this.#section; }
  get ready() { return this.#ready; }
  /** The markup of the page shown, as the reader rendered it. */
  get markup() { return this.#markup; }

  async show(nameOrIdentifier) {
    if (this.#opening) await this.#opening;
    const f = this.#file;
    if (!f) return false;
    let n;
    if (typeof nameOrIdentifier === "number") n = f.findIdentifier(nameOrIdentifier);
    else if (nameOrIdentifier === "" || nameOrIdentifier === null || nameOrIdentifier === undefined) n = CONTENTS;
    else n = await f.find(String(nameOrIdentifier));
    if (n < CONTENTS) {
      this.#status("No help page for " + nameOrIdentifier + ".");
      return false;
    }
    return this.#showPage(n);
  }

  #status(text) {
    this.shadowRoot.querySelector(".status").textContent = text;
  }

  async #open(src) {
    const mine = ++this.#generation;
    if (this.#file) this.#file.close();
    this.#file = null;
    this.#section = null;
    this.#status("Loading " + src + " ...");
    this.#opening = (async () => {
      try {
        const f = await HelpFile.open(new URL(src, document.baseURI).href, { name: src });
        if (mine !== this.#generation) {
          f.close();
          return;
        }
        this.#file = f;
        this.#status("");
      } catch (e) {
        if (mine === this.#generation) this.#status(src + ": cannot be read (" + e.message + ")");
      }
    })();
    await this.#opening;
    this.#opening = null;
    if (mine !== this.#generation || !this.#file) return;
    const hash = this.#pageOfHash();
    if (hash !== null) await this.#showPage(hash);
    else await this.show(this.getAttribute("section") || "");
    this.#resolveReady();
  }

  #pageOfHash() {
    if (!this.#file) return null;
    if (location.hash === "#contents") return CONTENTS;
    const m = /^#s(\d+)$/.exec(location.hash);
    return m && Number(m[1]) < this.#file.sectionCount ? Number(m[1]) : null;
  }

  #followHash() {
    const n = this.#pageOfHash();
    if (n !== null && n !== this.#section) this.#showPage(n);
  }

  async #showPage(n) {
    const f = this.#file, mine = ++this.#shown;
    const page = await f.page(n);
    if (mine !== this.#shown || f !== this.#file) return false;
    if (!page) {
      this.#status("Section " + n + " cannot be read.");
      return false;
    }
    const root = this.shadowRoot;
    this.#section = n;
    this.#markup = page.html;
    root.querySelector(".page").innerHTML = page.html;
    root.querySelector(".title").textContent = n === CONTENTS ? page.title : n + " " + page.title;
    const link = (name, to) => {
      const a = root.querySelector("." + name);
      a.hidden = to === null;
      if (to !== null) a.setAttribute("href", to === CONTENTS ? "index.html" : "s" + to + ".html");
    };
    const count = f.sectionCount;
    link("prev", n > 0 ? n - 1 : null);
    link("up", n === CONTENTS ? null : CONTENTS);
    link("next", n === CONTENTS ? (count > 0 ? 0 : null) : n + 1 < count ? n + 1 : null);
    const faults = f.faults().length;
    this.#status(faults === 0 ? "" : f.name + ": " + faults + (faults === 1 ? " fault" : " faults"));
    this.dispatchEvent(new CustomEvent("help-show", { detail: { section: n, title: page.title } }));
    return true;
  }

  // The links of the pages and of the bar lead to pages of the file.
  #click(event) {
    const a = event.target.closest("a[href]");
    if (!a || !this.#file) return;
    const href = a.getAttribute("href");
    const m = /^s(\d+)\.html$/.exec(href);
    const n = href === "index.html" ? CONTENTS : m ? Number(m[1]) : null;
    if (n === null) return;
    event.preventDefault();
    this.#showPage(n);
  }
}

if (!customElements.get("help-viewer")) customElements.define("help-viewer", HelpViewer);
