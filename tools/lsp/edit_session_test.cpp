// What the server publishes after each change is what it publishes for the
// same text opened afresh: random edit sequences over the random sources
// and the example manual, sent as an editor sends them (ranges of lines
// and UTF-16 columns, one change or several at a time, now and then an
// undo of what broke the source), each step's diagnostics compared with
// those of a second server that opens the text as it then stands.
#include "server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "code_page.h"
#include "generator.h"
#include "incremental.h"

namespace helpc::lsp {
namespace {

using Json = nlohmann::json;

// The edits the server made from its last analysis.
int g_incremental = 0;
bool CountedEdit(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed) {
  const bool made = AnalyseEditForEditor(a, after, edit, removed);
  g_incremental += made ? 1 : 0;
  return made;
}

// A server in-process, keeping the diagnostics it last published.
struct Editor {
  explicit Editor(ServerOptions options)
      : S(options, [this](const std::string& json) {
          const Json m = Json::parse(json);
          if (m.value("method", "") == "textDocument/publishDiagnostics") Published = m["params"];
        }) {
    Send(Json{{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", Json::object()}}}});
  }
  void Send(const Json& m, bool more = false) { S.Handle(m.dump(), more); }
  void Notify(const std::string& method, Json params, bool more = false) {
    Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}, more);
  }
  void Open(const std::string& text, int version) {
    Notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"languageId", "helpc"}, {"version", version}, {"text", text}}}});
  }
  static constexpr const char* kUri = "file:///edited/source.txt";
  Server S;
  Json Published;
};

// The line and UTF-16 column of byte `at` of the UTF-8 `text`.
Json PositionOf(const std::string& text, std::size_t at) {
  std::size_t line = 0, start = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      start = i + 1;
    }
  }
  std::size_t units = 0;
  for (std::size_t i = start; i < at; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return {{"line", line}, {"character", units}};
}

// A place an editor's cursor can stand: at a character's start, never
// between a CR and its LF.
std::size_t CursorAt(const std::string& text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  if (at > 0 && at < text.size() && text[at - 1] == '\r' && text[at] == '\n') --at;
  return at;
}

const std::vector<std::string> kTyped = {
    "a", "Z", " ", "x", "word ", ">", "]", "\\<A>", "\\[S0]", "\\<S1\\=S2>", "\\<dummy>", "\\<NOWHERE>", "\\(1)", "\\{65}",
    "\\\\", "\xC3\xA9",
};
const std::vector<std::string> kBreaking = {
    "\\<", "\\(99)", "\\{300}", "\\", "\r\n", "\n", "\r", "\\section Q\r\n", "\r\n\\area 2", "\\* note", "\r\n\\section S1\r\n",
};

TEST(EditSession, PublishedDiagnosticsAreThoseOfTheTextOpenedAfresh) {
  std::vector<std::string> sources;
  for (std::uint64_t seed = 1; seed <= 30; ++seed) sources.push_back(testing::GenerateSource(seed).Bytes);
  {
    std::ifstream in(std::string(HELPC_SOURCE_DIR) + "/examples/manual.txt", std::ios::binary);
    sources.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::mt19937_64 random(33);
  g_incremental = 0;
  int steps = 0;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    ServerOptions options;
    options.EditAnalyser = CountedEdit;
    Editor edited(options);
    std::string text = BytesToUtf8(CodePage::kCp437, sources[k]);
    int version = 1;
    edited.Open(text, version);
    // What to send next to undo an edit that broke the source.
    std::size_t undo_at = 0, undo_length = 0;
    std::string undo_text;
    bool undo = false;
    bool was_clean = Analyse(sources[k]).Pass2Ran;
    for (int step = 0; step < 40; ++step) {
      const std::string before = text;
      // One to three edits: in one change, or in changes one after the
      // other that the server reads before it analyses.
      const int edits = random() % 6 == 0 ? 2 + static_cast<int>(random() % 2) : 1;
      const bool together = random() % 2 == 0;
      ++version;
      Json changes = Json::array();
      for (int e = 0; e < edits; ++e) {
        std::size_t a, b;
        std::string piece;
        if (undo) {
          a = undo_at;
          b = undo_at + undo_length;
          piece = undo_text;
          undo = false;
        } else {
          a = CursorAt(text, random() % (text.size() + 1));
          b = a;
          const std::uint64_t roll = random() % 20;
          if (roll < 4) {
            // One to three characters (a CR LF is one) taken away.
            for (int n = 1 + static_cast<int>(random() % 3); n > 0 && b < text.size(); --n) {
              ++b;
              while (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) ++b;
              if (b < text.size() && text[b - 1] == '\r' && text[b] == '\n') ++b;
            }
          } else if (roll < 18) {
            piece = kTyped[random() % kTyped.size()];
          } else {
            piece = kBreaking[random() % kBreaking.size()];
            undo = true;
            undo_at = a;
            undo_length = piece.size();
            undo_text = text.substr(a, b - a);
          }
        }
        const Json change = {{"range", {{"start", PositionOf(text, a)}, {"end", PositionOf(text, b)}}}, {"text", piece}};
        text.replace(a, b - a, piece);
        if (together || e + 1 == edits) {
          changes.push_back(change);
          if (e + 1 == edits) {
            edited.Notify("textDocument/didChange",
                          {{"textDocument", {{"uri", Editor::kUri}, {"version", version}}}, {"contentChanges", changes}});
          }
        } else {
          edited.Notify("textDocument/didChange",
                        {{"textDocument", {{"uri", Editor::kUri}, {"version", version}}}, {"contentChanges", Json::array({change})}},
                        true);
        }
      }
      ++steps;
      Editor fresh{ServerOptions{}};
      fresh.Open(text, version);
      ASSERT_EQ(edited.Published["version"], version);
      ASSERT_EQ(edited.Published.dump(), fresh.Published.dump()) << "source " << k << " step " << step;
      // An edit that breaks pass 1 is taken back, as an author mends it
      // (the whole text sent again), so that the sequence goes on over a
      // source pass 2 runs on.
      const bool clean = Analyse(Utf8ToBytes(CodePage::kCp437, text)).Pass2Ran;
      if (was_clean && !clean && !undo) {
        ++version;
        text = before;
        edited.Notify("textDocument/didChange", {{"textDocument", {{"uri", Editor::kUri}, {"version", version}}},
                                                 {"contentChanges", Json::array({{{"text", text}}})}});
        fresh.Notify("textDocument/didClose", {{"textDocument", {{"uri", Editor::kUri}}}});
        fresh.Open(text, version);
        ASSERT_EQ(edited.Published.dump(), fresh.Published.dump()) << "source " << k << " step " << step << " undone";
      } else {
        was_clean = clean;
      }
    }
  }
  // A good share of the steps take the incremental path (the others land
  // in headings and directives, break a line, or come several at a time).
  EXPECT_GT(g_incremental, steps / 10) << g_incremental << " of " << steps;
}

}  // namespace
}  // namespace helpc::lsp
