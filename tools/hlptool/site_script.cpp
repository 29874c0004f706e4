/*
 * Holds the browser script of the site as one constant string, and quotes text for use in such
 * scripts. On the search page the script splits the query into words, loads the shards that their
 * hashes pick, keeps the pages that all the words share, sorts them, and loads the titles still
 * missing before it builds the list. A loaded file hands its part over through helpSearchShard or
 * helpSearchTitles, which store it and then let the waiting load check whether all its parts are
 * there. helpSearchManifest must be defined before DOMContentLoaded, or nothing is listed.
 */
#include "site_script.h"

namespace helpc::tool {

namespace {

// Plain script without a library; everything it shows is made as text
// nodes, never parsed as markup.
constexpr std::string_view kScript = R"js("use strict";
// The arrow keys lead to the previous and the next page, unless a box to
// type into or a block that scrolls sideways has them.
document.addEventListener("keydown", function (e) {
  if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
  var rel = e.key === "ArrowLeft" ? "prev" : e.key === "ArrowRight" ? "next" : "";
  var t = e.target;
  if (!rel || /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(t.tagName)) return;
  if (t.tagName === "PRE" && t.scrollWidth > t.clientWidth) return;
  var link = document.querySelector('link[rel="' + rel + '"]');
  if (link) {
    e.preventDefault();
    location.href = link.href;
  }
});

// search.html?q=WORDS: the pages that hold every word, those whose titles
// hold more of the words first, then those that hold them more often. The
// index comes in shards (search-index.js says how many): only the shards of
// the query's words are loaded, each a script, and the titles of the pages
// listed. A word is a run of letters and digits, A to Z the same as a to z.
var helpSearchParts = {};
var helpSearchReady = null;
function helpSearchShard(k, words) { helpSearchParts["s" + k] = words; if (helpSearchReady) helpSearchReady(); }
function helpSearchTitles(g, titles) { helpSearchParts["t" + g] = titles; if (helpSearchReady) helpSearchReady(); }
function helpSearchWords(s) {
  var out = [], w = "";
  for (var i = 0; i <= s.length; i++) {
    var c = i < s.length ? s.charCodeAt(i) : 32;
    if ((c >= 48 && c <= 57) || (c >= 97 && c <= 122) || c >= 128) {
      w += s[i];
    } else if (c >= 65 && c <= 90) {
      w += String.fromCharCode(c + 32);
    } else if (w !== "") {
      out.push(w);
      w = "";
    }
  }
  return out;
}
function helpSearchHash(w) {
  var bytes = new TextEncoder().encode(w), h = 2166136261;
  for (var i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
  return h;
}

document.addEventListener("DOMContentLoaded", function () {
  var list = document.getElementById("results");
  if (!list || typeof helpSearchManifest === "undefined") return;
  var index = helpSearchManifest, shown = 50;
  var query = new URLSearchParams(location.search).get("q") || "";
  document.getElementById("q").value = query;
  var words = helpSearchWords(query).filter(function (w, i, all) { return all.indexOf(w) === i; });
  if (words.length === 0) return;
  var summary = document.getElementById("summary");
  document.title = query + " - " + document.title;
  // Loads the parts named and then calls done.
  function load(parts, done) {
    var missing = parts.filter(function (p) { return !(p in helpSearchParts); });
    missing.forEach(function (p) {
      var script = document.createElement("script");
      script.src = (p[0] === "s" ? "search-" : "search-t") + p.slice(1) + ".js";
      script.onerror = function () { summary.textContent = "The search index cannot be read (" + script.src + ")."; };
      document.head.appendChild(script);
    });
    helpSearchReady = function () {
      if (!parts.every(function (p) { return p in helpSearchParts; })) return;
      helpSearchReady = null;
      done();
    };
    helpSearchReady();
  }
  var shards = words.map(function (w) { return "s" + helpSearchHash(w) % index.shards; });
  load(shards, function () {
    var entries = words.map(function (w, i) {
      var shard = helpSearchParts[shards[i]];
      return Object.prototype.hasOwnProperty.call(shard, w) ? shard[w] : null;
    });
    var found = [];
    if (entries.every(function (e) { return e !== null; })) {
      // Each word's pages: page number to [count, in the title].
      var maps = entries.map(function (e) {
        var m = new Map(), page = 0, p = e[0];
        for (var i = 0; i < p.length; i += 2) {
          page += p[i];
          m.set(page, p[i + 1]);
        }
        return m;
      });
      var fewest = maps.reduce(function (a, b) { return a.size <= b.size ? a : b; });
      fewest.forEach(function (_, page) {
        var titles = 0, count = 0;
        for (var i = 0; i < maps.length; i++) {
          var v = maps[i].get(page);
          if (v === undefined) return;
          titles += v & 1;
          count += v >> 1;
        }
        found.push([page, titles, count]);
      });
      found.sort(function (a, b) { return b[1] - a[1] || b[2] - a[2] || a[0] - b[0]; });
    }
    var listed = found.slice(0, shown).map(function (f) {
      var page = f[0], best = null;
      entries.forEach(function (e) { if (!best && e[1][page]) best = e[1][page]; });
      return { page: page, title: best ? best[0] : null, snippet: best ? best[1] : "" };
    });
    var groups = listed.filter(function (r) { return r.title === null; })
        .map(function (r) { return "t" + Math.floor(r.page / index.group); });
    load(groups.filter(function (g, i) { return groups.indexOf(g) === i; }), function () {
      listed.forEach(function (r) {
        var title = r.title !== null ? r.title : helpSearchParts["t" + Math.floor(r.page / index.group)][r.page % index.group];
        var item = document.createElement("li");
        var link = document.createElement("a");
        link.href = "s" + r.page + ".html";
        link.textContent = title;
        item.appendChild(link);
        if (r.snippet !== "") item.appendChild(marked(r.snippet));
        list.appendChild(item);
      });
      var n = found.length;
      summary.textContent = (n === 0 ? "No page holds " : n === 1 ? "1 page holds " : n + " pages hold ") +
          (words.length === 1 ? "\u201c" + words[0] + "\u201d." : "all of \u201c" + words.join(" ") + "\u201d.") +
          (n > shown ? " The first " + shown + " are listed." : "");
    });
  });
  // A snippet with the query's words in <mark>.
  function marked(text) {
    var context = document.createElement("p"), from = 0, i = 0;
    while (i < text.length) {
      // (the ellipsis of a cut is none of the text's)
      var word = /^[A-Za-z0-9\u0080-\u2025\u2027-\uffff]+/.exec(text.slice(i));
      if (!word) {
        i += 1;
        continue;
      }
      if (words.indexOf(helpSearchWords(word[0])[0]) >= 0) {
        context.appendChild(document.createTextNode(text.slice(from, i)));
        var mark = document.createElement("mark");
        mark.textContent = word[0];
        context.appendChild(mark);
        from = i + word[0].length;
      }
      i += word[0].length;
    }
    context.appendChild(document.createTextNode(text.slice(from)));
    return context;
  }
});
)js";

}  // namespace

// The view is of a constant, so it stays valid for the whole run. A change to the script must keep
// to the form of the index: e[0] holds pairs of page step and value, so 3, 5, 2, 2 means page 3
// with value 5 (count 2, in the title) and page 5 with value 2 (count 1, not in the title). With
// 50 titles a group, page 130 has its title in part t2 at place 30. load clears helpSearchReady
// before it calls done, because done may call load again and set a callback of its own.
std::string_view SiteScript() { return kScript; }

std::string ScriptString(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, because a plain char may be negative from 0x80 on: the comparison with 0xE2 would
    // then fail, and the shift below would give an index outside kDigits.
    const auto ch = static_cast<unsigned char>(s[i]);
    // U+2028 and U+2029 end a line in older scripts: E2 80 A8 and E2 80 A9.
    const bool separator = ch == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8;
    // The mask 0xFE drops the lowest bit, so that A8 and A9 both pass. A sequence cut off by the
    // end of the string fails the length test and is copied byte by byte.
    if (separator) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // With the loop's own step this passes all three bytes of the character.
      i += 2;
    } else if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == '&') {
      out += "\\u00";
      out += kDigits[ch >> 4];
      out += kDigits[ch & 15];
    } else {
      // Other bytes from 0x80 on pass unchanged, so UTF-8 input stays UTF-8.
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

}  // namespace helpc::tool
