// The viewer's search, in a worker of its own: it opens the same file with
// a handle of its own (the same URL, read by its ranges; the same File; or
// a copy of the bytes) and searches it a page at a time as hlptool view
// does, telling its progress, so that the page never waits for it. A new
// search cancels the one under way, and so does "cancel".
//
//   -> {type: "open", from, name}             a URL, a File or Blob, or bytes
//   -> {type: "search", id, words, from, forward}
//   -> {type: "cancel"}
//   <- {type: "opened"} | {type: "failed", message}
//   <- {type: "progress", id, searched, count}
//   <- {type: "found", id, match}              match null: nothing found
"use strict";

importScripts("helpc.js", "help_file.js");

let file = null;
let opening = null;
let running = null;  // the search under way: {cancelled}

self.onmessage = async (event) => {
  const m = event.data;
  if (m.type === "open") {
    if (running) running.cancelled = true;
    if (file) file.close();
    file = null;
    opening = (async () => {
      const api = await HelpcModule();
      file = await HelpFile.open(api, m.from, m.name);
    })();
    try {
      await opening;
      self.postMessage({ type: "opened" });
    } catch (e) {
      self.postMessage({ type: "failed", message: e.message });
    }
  } else if (m.type === "cancel") {
    if (running) running.cancelled = true;
  } else if (m.type === "search") {
    if (running) running.cancelled = true;
    const mine = { cancelled: false };
    running = mine;
    try {
      await opening;
      const match = await file.search(m.words, m.from, m.forward, mine, (searched, count) => {
        if (!mine.cancelled) self.postMessage({ type: "progress", id: m.id, searched, count });
      });
      if (!mine.cancelled) self.postMessage({ type: "found", id: m.id, match });
    } catch (e) {
      if (!mine.cancelled) self.postMessage({ type: "failed", id: m.id, message: e.message });
    }
    if (running === mine) running = null;
  }
};
