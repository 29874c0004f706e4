/*
 * Supplies the script that the site's pages run and writes the search index it reads as JavaScript
 * source. ScriptString turns a page's file name, title and text into string literals, Entry sets
 * the three into one array, and Add gathers such entries until Script puts Head and Tail around
 * them. The script reads an entry by position and looks for helpSearchIndex by name, so both sides
 * must change together. It does so at DOMContentLoaded, and the index has to be loaded by then.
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

// search.html?q=WORDS: the pages whose text holds every word, with the
// words in context.
document.addEventListener("DOMContentLoaded", function () {
  var list = document.getElementById("results");
  if (!list || typeof helpSearchIndex === "undefined") return;
  var query = new URLSearchParams(location.search).get("q") || "";
  document.getElementById("q").value = query;
  var words = query.toLowerCase().split(/\s+/).filter(function (w) { return w !== ""; });
  if (words.length === 0) return;
  var summary = document.getElementById("summary");
  var found = 0;
  helpSearchIndex.forEach(function (entry) {
    var page = entry[0], title = entry[1], text = entry[2];
    var low = text.toLowerCase(), lowTitle = title.toLowerCase();
    if (!words.every(function (w) { return low.indexOf(w) >= 0 || lowTitle.indexOf(w) >= 0; })) return;
    found++;
    var item = document.createElement("li");
    var link = document.createElement("a");
    link.href = page;
    link.textContent = title;
    item.appendChild(link);
    var at = -1;
    words.forEach(function (w) {
      var i = low.indexOf(w);
      if (i >= 0 && (at < 0 || i < at)) at = i;
    });
    var from = Math.max(0, at - 60), to = Math.min(text.length, Math.max(at, 0) + 100);
    if (from > 0) from = text.indexOf(" ", from) + 1;
    var context = document.createElement("p");
    context.appendChild(document.createTextNode(from > 0 ? "\u2026" : ""));
    var i = from;
    while (i < to) {
      var next = -1, word = "";
      words.forEach(function (w) {
        var k = low.indexOf(w, i);
        if (k >= 0 && k < to && (next < 0 || k < next)) {
          next = k;
          word = w;
        }
      });
      if (next < 0) next = to;
      context.appendChild(document.createTextNode(text.slice(i, next)));
      if (next === to) break;
      var mark = document.createElement("mark");
      mark.textContent = text.slice(next, next + word.length);
      context.appendChild(mark);
      i = next + word.length;
    }
    if (to < text.length) context.appendChild(document.createTextNode("\u2026"));
    item.appendChild(context);
    list.appendChild(item);
  });
  summary.textContent = (found === 0 ? "No page holds " : found === 1 ? "1 page holds " : found + " pages hold ") +
      (words.length === 1 ? "\u201c" + words[0] + "\u201d." : "all of \u201c" + words.join(" ") + "\u201d.");
  document.title = query + " - " + document.title;
});
)js";

}  // namespace

std::string_view SiteScript() { return kScript; }

std::string ScriptString(std::string_view s) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and pass for
    // control characters below.
    const auto ch = static_cast<unsigned char>(s[i]);
    // U+2028 and U+2029 end a line in older scripts: E2 80 A8 and E2 80 A9.
    const bool separator = ch == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8;
    // The mask 0xFE drops the last bit, so 0xA8 and 0xA9 both match. A sequence cut off by the end
    // of s is copied as plain bytes.
    if (separator) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Passes two of the three bytes; the loop's own step passes the third.
      i += 2;
    } else if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F || ch == '<' || ch == '>' || ch == '&') {
      out += "\\u00";
      out += kDigits[ch >> 4];
      out += kDigits[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

std::string_view SearchIndex::Head() {
  return "// Every page of the site: its file, its title and its text.\nvar helpSearchIndex = [";
}

std::string_view SearchIndex::Tail() { return "\n];\n"; }

std::string SearchIndex::Entry(bool first, const std::string& page, const std::string& title, const std::string& text) {
  // The comma leads every entry but the first, so a writer need not know which page is the last.
  std::string entry = first ? "\n" : ",\n";
  // In steps: gcc 12 warns wrongly about "[" + std::string.
  entry += '[';
  entry += ScriptString(page);
  entry += ", ";
  entry += ScriptString(title);
  entry += ", ";
  entry += ScriptString(text);
  entry += ']';
  return entry;
}

void SearchIndex::Add(const std::string& page, const std::string& title, const std::string& text) {
  // Entry never gives an empty string, so Entries is empty only before the first page.
  Entries += Entry(Entries.empty(), page, title, text);
}

std::string SearchIndex::Script() const {
  // Entries is left as it is, so more pages may be added and Script called again. With no page the
  // result is still an array, an empty one.
  std::string script(Head());
  script += Entries;
  script += Tail();
  return script;
}

}  // namespace helpc::tool
