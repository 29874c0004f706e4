#include "search_shards.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "read/cp437.h"
#include "site_script.h"

namespace helpc::tool {

namespace {

// A shard for every so many bytes of section bodies; a title group for
// every so many pages.
constexpr std::uint64_t kBodyBytesPerShard = 128 * 1024;
constexpr std::size_t kPagesPerGroup = 256;
// The pages of a word that carry their title and a snippet: those where it
// counts most, as the search ranks them.
constexpr std::size_t kSnippetsPerWord = 50;
constexpr std::size_t kSnippetBefore = 40, kSnippetAfter = 60;

bool IsWordByte(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch >= 0x80;
}

char Folded(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Calls visit(word, offset) for each word of `text`.
template <class Visit>
void ForEachWord(std::string_view text, Visit&& visit) {
  std::string word;
  for (std::size_t at = 0; at < text.size();) {
    if (!IsWordByte(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    const std::size_t from = at;
    word.clear();
    while (at < text.size() && IsWordByte(static_cast<unsigned char>(text[at]))) word += Folded(text[at++]);
    visit(word, from);
  }
}

std::size_t ShardCount(const HelpContents& h) {
  std::uint64_t bytes = 0;
  for (const HelpSectionView& s : h.File.Sections) bytes += s.Entry.BodySize;
  return static_cast<std::size_t>(bytes / kBodyBytesPerShard) + 1;
}

std::size_t GroupCount(const HelpContents& h) { return (h.Sections.size() + kPagesPerGroup - 1) / kPagesPerGroup; }

// The text around `at` (a word of `length` bytes), cut at blanks, with an
// ellipsis where it was cut.
std::string Snippet(std::string_view text, std::size_t at, std::size_t length) {
  std::size_t from = at > kSnippetBefore ? at - kSnippetBefore : 0;
  std::size_t to = std::min(text.size(), at + length + kSnippetAfter);
  if (from > 0) {
    const std::size_t blank = text.find(' ', from);
    from = blank != std::string_view::npos && blank < at ? blank + 1 : at;
  }
  if (to < text.size()) {
    const std::size_t blank = text.rfind(' ', to);
    to = blank != std::string_view::npos && blank > at + length ? blank : at + length;
  }
  std::string s = from > 0 ? "\u2026" : "";
  s += text.substr(from, to - from);
  if (to < text.size()) s += "\u2026";
  return s;
}

struct Posting {
  std::uint32_t Page = 0;
  std::uint32_t Count = 0;
  bool Title = false;
};

// As the search ranks pages: title hits first, then how often, then the
// earlier page.
bool Ahead(const Posting& a, const Posting& b) {
  if (a.Title != b.Title) return a.Title;
  if (a.Count != b.Count) return a.Count > b.Count;
  return a.Page < b.Page;
}

struct Shown {
  Posting Where;
  std::string Snippet;
};

struct WordEntry {
  std::vector<Posting> Postings;  // in page order
  std::vector<Shown> Best;        // a heap, the last of the best on top
};

struct Index {
  const HelpContents* Of = nullptr;
  std::uint64_t Bytes = 0;         // the fingerprint of the file it was made from
  std::vector<std::string> Shards;  // the text of each shard, whole
};

void AddBest(WordEntry& w, Shown shown) {
  const auto later = [](const Shown& a, const Shown& b) { return Ahead(a.Where, b.Where); };
  if (w.Best.size() < kSnippetsPerWord) {
    w.Best.push_back(std::move(shown));
    std::push_heap(w.Best.begin(), w.Best.end(), later);
  } else if (Ahead(shown.Where, w.Best.front().Where)) {
    std::pop_heap(w.Best.begin(), w.Best.end(), later);
    w.Best.back() = std::move(shown);
    std::push_heap(w.Best.begin(), w.Best.end(), later);
  }
}

std::string PageTitle(const Page& page, std::size_t n) { return Num(n) + " " + page.Title; }

// The shards of the index, from one reading of every page.
Index Build(const HelpContents& h) {
  const std::size_t shards = ShardCount(h), pages = h.Sections.size();
  std::unordered_map<std::string, WordEntry> words;
  std::vector<std::string> titles;
  titles.reserve(pages);
  struct Seen {
    std::uint32_t Count = 0;
    std::size_t First = 0;
    std::size_t Length = 0;
    bool Title = false;
  };
  std::unordered_map<std::string, Seen> here;
  for (std::size_t n = 0; n < pages; ++n) {
    const Page page = SectionPage(h, n);
    const std::string text = SearchText(page);
    titles.push_back(PageTitle(page, n));
    here.clear();
    ForEachWord(text, [&](const std::string& word, std::size_t at) {
      auto [it, fresh] = here.try_emplace(word);
      if (fresh) {
        it->second.First = at;
        it->second.Length = word.size();
      }
      ++it->second.Count;
    });
    ForEachWord(page.Title, [&](const std::string& word, std::size_t) {
      auto [it, fresh] = here.try_emplace(word);
      if (fresh) it->second.First = std::string::npos;
      it->second.Title = true;
      ++it->second.Count;
    });
    for (const auto& [word, seen] : here) {
      WordEntry& w = words[word];
      const Posting p{static_cast<std::uint32_t>(n), seen.Count, seen.Title};
      w.Postings.push_back(p);
      if (w.Best.size() < kSnippetsPerWord || Ahead(p, w.Best.front().Where)) {
        AddBest(w, {p, seen.First == std::string::npos ? Snippet(text, 0, 0) : Snippet(text, seen.First, seen.Length)});
      }
    }
  }

  // The words of each shard, in a fixed order, so that the files are the
  // same on every run.
  std::vector<std::vector<const std::pair<const std::string, WordEntry>*>> by_shard(shards);
  for (const auto& entry : words) by_shard[SearchHash(entry.first) % shards].push_back(&entry);
  Index index;
  index.Of = &h;
  for (std::size_t k = 0; k < shards; ++k) {
    auto& list = by_shard[k];
    std::sort(list.begin(), list.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string s = "helpSearchShard(" + Num(k) + ", {";
    bool first_word = true;
    for (const auto* entry : list) {
      const WordEntry& w = entry->second;
      s += first_word ? "\n" : ",\n";
      first_word = false;
      // The pages as steps from the page before, each with its count
      // doubled and 1 added where the word stands in the title.
      s += ScriptString(entry->first);
      s += ":[[";
      std::uint32_t previous = 0;
      for (std::size_t i = 0; i < w.Postings.size(); ++i) {
        const Posting& p = w.Postings[i];
        if (i != 0) s += ',';
        s += Num(p.Page - previous);
        s += ',';
        s += Num(std::uint64_t{p.Count} * 2 + (p.Title ? 1 : 0));
        previous = p.Page;
      }
      s += "],{";
      std::vector<Shown> best = w.Best;
      std::sort(best.begin(), best.end(), [](const Shown& a, const Shown& b) { return a.Where.Page < b.Where.Page; });
      for (std::size_t i = 0; i < best.size(); ++i) {
        if (i != 0) s += ',';
        s += '"';
        s += Num(best[i].Where.Page);
        s += "\":[";
        s += ScriptString(titles[best[i].Where.Page]);
        s += ',';
        s += ScriptString(best[i].Snippet);
        s += ']';
      }
      s += "}]";
    }
    s += "\n});\n";
    index.Shards.push_back(std::move(s));
  }
  return index;
}

// A fingerprint of every byte of the file (FNV-1a, 64 bits), read a block
// at a time: far cheaper than reading its pages.
std::uint64_t Fingerprint(const HelpContents& h) {
  constexpr std::uint64_t kBlock = 1 << 20;
  std::uint64_t hash = 14695981039346656037ull;
  std::vector<unsigned char> block;
  const std::uint64_t size = h.Source != nullptr ? h.Source->Size() : 0;
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    block.resize(static_cast<std::size_t>(std::min(kBlock, size - at)));
    if (!h.Source->ReadAt(at, block)) return 0;
    for (const unsigned char b : block) hash = (hash ^ b) * 1099511628211ull;
  }
  return hash;
}

// The index last built, for the files after the manifest.
std::mutex built_lock;
Index built;

}  // namespace

std::vector<std::string> SearchWords(std::string_view text) {
  std::vector<std::string> out;
  ForEachWord(text, [&](const std::string& word, std::size_t) { out.push_back(word); });
  return out;
}

std::uint32_t SearchHash(std::string_view word) {
  std::uint32_t hash = 2166136261u;
  for (const char ch : word) {
    hash ^= static_cast<unsigned char>(ch);
    hash *= 16777619u;
  }
  return hash;
}

std::string SearchText(const Page& page) {
  std::string text;
  for (const PageLine& line : page.Lines) {
    for (const Cell& c : line) {
      if (c.Glyph == U' ' || (c.Glyph >= U'\u2500' && c.Glyph <= U'\u259f')) {
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        AppendUtf8(text, c.Glyph);
      }
    }
    if (!text.empty() && text.back() != ' ') text += ' ';
  }
  if (!text.empty()) text.pop_back();
  return text;
}

std::size_t SearchFileCount(const HelpContents& h) { return 1 + ShardCount(h) + GroupCount(h); }

std::string SearchFileName(const HelpContents& h, std::size_t i) {
  if (i == 0) return std::string(kSearchIndex);
  if (i <= ShardCount(h)) return "search-" + Num(i - 1) + ".js";
  return "search-t" + Num(i - 1 - ShardCount(h)) + ".js";
}

void WriteSearchFile(const HelpContents& h, std::size_t i, OutputSink& out) {
  const std::size_t shards = ShardCount(h), groups = GroupCount(h), pages = h.Sections.size();
  if (i == 0) {
    // The manifest comes from the tables; the shards that follow it are cut
    // from one reading of the pages, made anew unless the index last made
    // is of these very bytes.
    {
      const std::lock_guard<std::mutex> hold(built_lock);
      const std::uint64_t bytes = Fingerprint(h);
      if (built.Of != &h || built.Bytes != bytes || bytes == 0) built = {};
      built.Bytes = bytes;
    }
    out.Write("// The search index: its shards and title groups (help.js reads them).\n"
              "var helpSearchManifest = {\"shards\": " + Num(shards) + ", \"groups\": " + Num(groups) +
              ", \"pages\": " + Num(pages) + ", \"group\": " + Num(kPagesPerGroup) + "};\n");
  } else if (i <= shards) {
    const std::lock_guard<std::mutex> hold(built_lock);
    if (built.Of != &h || built.Shards.size() != shards) {
      const std::uint64_t bytes = built.Bytes;
      built = Build(h);
      built.Bytes = bytes;
    }
    out.Write(built.Shards[i - 1]);
  } else if (i <= shards + groups) {
    const std::size_t g = i - 1 - shards;
    std::string s = "helpSearchTitles(" + Num(g) + ", [";
    for (std::size_t n = g * kPagesPerGroup; n < pages && n < (g + 1) * kPagesPerGroup; ++n) {
      if (n != g * kPagesPerGroup) s += ',';
      s += '\n';
      s += ScriptString(Num(n) + " " + SectionTitle(h, n));
    }
    s += "\n]);\n";
    out.Write(s);
  }
}

}  // namespace helpc::tool
