// The types of helpc-viewer (helpc.mjs and help-viewer.mjs).

/** The page of the contents, in place of a section number. */
export const CONTENTS: -1;

/** The WebAssembly module, loaded once from beside the package's files. */
export function loadModule(): Promise<unknown>;

/** The colour classes of a page's markup (f0-f15, b0-b15), as CSS. */
export function paletteCss(): Promise<string>;

export interface Fault {
  /** The byte offset in the file that the fault concerns. */
  offset: number;
  what: string;
}

export interface Section {
  number: number;
  title: string;
  /** The context identifier of its heading (\'n'), or -1. */
  identifier: number;
}

export interface Area {
  area: number;
  /** -1 for an area that holds no section. */
  first: number;
  last: number;
}

/** Cells from..to-1 of a line, alike in colours and link. */
export interface Run {
  from: number;
  to: number;
  /** Palette numbers, 0 to 15. */
  foreground: number;
  background: number;
  /** The index of its link in the page's links, or -1. */
  link: number;
  text: string;
}

export interface Link {
  /** The section it leads to, or -1 (DUMMY, a faulty number). */
  target: number;
  square: boolean;
  line: number;
  from: number;
  to: number;
}

export interface Page {
  section: number;
  title: string;
  /** The page's lines as hlptool html writes them; links lead to sN.html. */
  html: string;
  text: string;
  lines: Run[][];
  links: Link[];
}

export interface Match {
  section: number;
  line: number;
  /** The first cell and the cell after the last. */
  from: number;
  to: number;
}

export interface Place {
  section: number;
  line: number;
  column: number;
}

export interface SearchOptions {
  from?: Place;
  forward?: boolean;
  signal?: AbortSignal;
  onProgress?: (searched: number, count: number) => void;
}

export class HelpFile {
  /** Opens a help file from a URL (by HTTP ranges where the server takes
   * them), a File or Blob (by slices), or bytes. */
  static open(source: string | Blob | Uint8Array | ArrayBuffer, options?: { name?: string }): Promise<HelpFile>;
  readonly name: string;
  readonly sectionCount: number;
  /** Bytes of the file fetched so far, and in how many requests. */
  readonly transferred: number;
  readonly requests: number;
  faults(): Fault[];
  sections(): Promise<Section[]>;
  title(section: number): Promise<string>;
  /** By name (as the compiler normalises names) or number; -1 for none. */
  find(name: string): Promise<number>;
  /** By context identifier; -1 for none. */
  findIdentifier(identifier: number): number;
  areas(): Area[];
  /** Null when the page's body cannot be read soundly. */
  page(section: number): Promise<Page | null>;
  search(words: string, options?: SearchOptions): Promise<Match | null>;
  matches(words: string, options?: { signal?: AbortSignal; onProgress?: SearchOptions["onProgress"] }): AsyncGenerator<Match>;
  pageMatches(words: string, section: number): Match[];
  close(): void;
}

/** <help-viewer src="app.hlp" section="Printing">: a help file's pages,
 * their links followed inside it; the address's #sN (or #contents) shows
 * that page when it changes. */
export class HelpViewer extends HTMLElement {
  /** The page of a name (a string) or of a context identifier (a number);
   * false when the file has none. */
  show(nameOrIdentifier: string | number): Promise<boolean>;
  /** The section shown, CONTENTS, or null before a file is open. */
  readonly section: number | null;
  /** The open file, or null. */
  readonly file: HelpFile | null;
  /** The markup of the page shown, byte for byte as hlptool html writes it. */
  readonly markup: string;
  /** Resolves once the file of src is open and its first page shown. */
  readonly ready: Promise<void>;
}

declare global {
  interface HTMLElementTagNameMap {
    "help-viewer": HelpViewer;
  }
}
