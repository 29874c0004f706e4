// The language server in-process, over streams of framed messages: the
// life cycle and every kind of bad input (each gets an error response or a
// log message, and the server neither crashes nor hangs), and each feature
// on a small source with high bytes.
#include "server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace helpc::lsp {
namespace {

using Json = nlohmann::json;

std::string Frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

struct Session {
  std::string Input;
  ServerOptions Options;
  int Status = -1;
  std::string Errors;  // what the server wrote on standard error

  void Request(int id, const std::string& method, Json params = Json::object()) {
    Input += Frame(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  void Notify(const std::string& method, Json params = Json::object()) {
    Input += Frame(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump());
  }
  void Start(Json init = Json::object()) {
    Request(0, "initialize", {{"capabilities", Json::object()}, {"initializationOptions", std::move(init)}});
    Notify("initialized");
  }
  void Open(const std::string& text, const std::string& uri = "file:///a.txt") {
    Notify("textDocument/didOpen", {{"textDocument", {{"uri", uri}, {"languageId", "helpc"}, {"version", 1}, {"text", text}}}});
  }

  // Every message the server wrote; each must be a well-formed frame.
  std::vector<Json> Run() {
    std::istringstream in(Input);
    std::ostringstream out, err;
    Status = Serve(in, out, err, Options);
    Errors = err.str();
    std::vector<Json> messages;
    const std::string s = out.str();
    std::size_t at = 0;
    while (at < s.size()) {
      const std::size_t blank = s.find("\r\n\r\n", at);
      EXPECT_NE(blank, std::string::npos);
      if (blank == std::string::npos) break;
      const std::size_t length = std::stoul(s.substr(at + 16, blank - at - 16));
      messages.push_back(Json::parse(s.substr(blank + 4, length)));
      at = blank + 4 + length;
    }
    return messages;
  }
};

const Json* Reply(const std::vector<Json>& messages, int id) {
  for (const Json& m : messages) {
    if (m.contains("id") && m["id"] == id && !m.contains("method")) return &m;
  }
  return nullptr;
}

std::vector<Json> Notes(const std::vector<Json>& messages, const std::string& method) {
  std::vector<Json> r;
  for (const Json& m : messages) {
    if (m.value("method", "") == method) r.push_back(m["params"]);
  }
  return r;
}

TEST(Protocol, LifeCycleAndBadMessages) {
  Session s;
  s.Request(1, "textDocument/hover", {{"textDocument", {{"uri", "file:///a.txt"}}}, {"position", {{"line", 0}, {"character", 0}}}});
  s.Notify("textDocument/didOpen", {{"textDocument", {{"uri", "file:///a.txt"}, {"version", 1}, {"text", "x"}}}});
  s.Start();
  s.Open("x", "file:///b.txt");
  s.Input += Frame("{\"jsonrpc\": \"2.0\", \"id\": 2, \"method\": ");  // malformed JSON
  s.Input += Frame("[1, 2, 3]");
  s.Input += Frame("{\"jsonrpc\": \"2.0\", \"id\": {\"x\": 1}, \"method\": \"shutdown\"}");
  s.Input += "Content-Type: text/plain\r\n\r\n";  // a header without a length
  s.Input += Frame("\xff\xfe not even UTF-8");
  s.Request(3, "textDocument/frobnicate");
  s.Notify("$/frobnicate");
  s.Request(4, "textDocument/definition", {{"textDocument", {{"uri", "file:///b.txt"}}}});  // no position
  // The document opened before initialize was dropped.
  s.Request(5, "textDocument/definition", {{"textDocument", {{"uri", "file:///a.txt"}}}, {"position", {{"line", 0}, {"character", 0}}}});
  s.Request(6, "initialize");
  s.Request(7, "shutdown");
  s.Request(8, "textDocument/hover");
  s.Notify("exit");
  s.Request(9, "shutdown");  // after exit: never read
  const std::vector<Json> out = s.Run();
  EXPECT_EQ(s.Status, 0);
  const auto code = [&](int id) { return Reply(out, id) != nullptr ? (*Reply(out, id))["error"].value("code", 0) : 0; };
  EXPECT_EQ(code(1), -32002);
  EXPECT_EQ(code(3), -32601);
  EXPECT_EQ(code(4), -32602);
  EXPECT_EQ(code(5), -32803);
  EXPECT_EQ(code(6), -32600);
  EXPECT_EQ(code(8), -32600);
  EXPECT_EQ(Reply(out, 9), nullptr);
  ASSERT_NE(Reply(out, 7), nullptr);
  EXPECT_TRUE((*Reply(out, 7))["result"].is_null());
  ASSERT_NE(Reply(out, 0), nullptr);
  EXPECT_TRUE((*Reply(out, 0))["result"]["capabilities"]["definitionProvider"].get<bool>());
  EXPECT_EQ(Notes(out, "textDocument/publishDiagnostics").size(), 1u);
  std::vector<int> null_id_codes;
  for (const Json& m : out) {
    if (m.contains("id") && m["id"].is_null()) null_id_codes.push_back(m["error"]["code"]);
  }
  EXPECT_EQ(null_id_codes, (std::vector<int>{-32700, -32600, -32600, -32700}));
  const std::vector<Json> logs = Notes(out, "window/logMessage");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0]["message"].get<std::string>().find("Content-Length"), std::string::npos);

  // Exit without shutdown, and input that ends in the middle of a message.
  Session t;
  t.Start();
  t.Notify("exit");
  t.Run();
  EXPECT_EQ(t.Status, 1);
  Session u;
  u.Start();
  u.Input += "Content-Length: 100\r\n\r\n{\"jsonrpc\"";
  EXPECT_EQ(u.Run().size(), 1u);
  EXPECT_EQ(u.Status, 1);
}

// Random bytes as messages, as framing and as documents: every request is
// answered, with a result or an error (junk between frames may swallow the
// frames after it, which are then skipped as bad headers), and the server
// ends at the end of its input.
TEST(Protocol, RandomInputIsAnsweredOrLogged) {
  std::mt19937 rng(2024);
  const auto bytes = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(rng() & 0xFF);
    return s;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Session s;
    s.Start();
    if (round % 4 == 0) s.Input += bytes(rng() % 300);           // junk between frames
    if (round % 4 == 1) s.Input += Frame(bytes(rng() % 300));    // junk as a body
    // A document of random characters: bytes of every code, CR and LF,
    // backslashes, brackets, characters beyond the code page and the BMP.
    static const std::vector<std::string> kPieces = {"\\", "<", ">", "[", "]", "=", "(", ")", "{", "}", "'", "*", "\r",
                                                     "\n", "\r\n", " ", "\t", "a", "Z", "9", "\\section ", "\\area ",
                                                     "\\end", "\xe2\x96\x91", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xe2\x82\xac"};
    std::string text;
    const std::size_t n = rng() % 2000;
    for (std::size_t i = 0; i < n; ++i) {
      if (rng() % 8 == 0) {
        const auto b = static_cast<unsigned char>(rng() % 128);
        text += static_cast<char>(b);
      } else {
        text += kPieces[rng() % kPieces.size()];
      }
    }
    s.Open(text);
    const char* methods[] = {"textDocument/definition", "textDocument/references", "textDocument/hover",
                             "textDocument/completion", "textDocument/prepareRename", "textDocument/rename",
                             "textDocument/documentSymbol", "textDocument/foldingRange", "textDocument/codeAction",
                             "textDocument/inlayHint", "textDocument/semanticTokens/full"};
    for (int id = 1; id <= 16; ++id) {
      const Json position = {{"line", rng() % 40}, {"character", rng() % 80}};
      const Json end = {{"line", rng() % 40}, {"character", rng() % 80}};
      s.Request(id, methods[rng() % std::size(methods)],
                {{"textDocument", {{"uri", "file:///a.txt"}}}, {"position", position}, {"newName", "Renamed"},
                 {"range", {{"start", position}, {"end", end}}}, {"context", {{"includeDeclaration", true}}}});
    }
    s.Notify("textDocument/didChange", Json::parse(R"({"textDocument": {"uri": "file:///a.txt", "version": 2},
        "contentChanges": [{"range": {"start": {"line": 1, "character": 3}, "end": {"line": 9, "character": 0}},
                            "text": "\\<x\ud83d\ude00"}]})"));
    s.Request(17, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///a.txt"}}}});
    const std::vector<Json> out = s.Run();
    const bool framing_intact = round % 4 != 0;
    for (int id = 1; id <= 17; ++id) {
      const Json* r = Reply(out, id);
      if (!framing_intact && r == nullptr) continue;
      ASSERT_NE(r, nullptr) << id;
      EXPECT_TRUE(r->contains("result") || r->contains("error")) << r->dump();
    }
    if (framing_intact) {
      EXPECT_EQ(Notes(out, "textDocument/publishDiagnostics").size(), 2u);
    }
  }
}

// The features, on a source with high bytes that the editor sends as the
// Unicode characters of CP437: "\u2591" is the byte B0, "\u00e9" is 82.
const std::string kFixture =
    "\\area 1\r\n"
    "\\section Contents\r\n"
    "Read \\<Getting started> and \\[Keys\\=Keyboard].\r\n"
    "\\section Getting started\\'2'\r\n"
    "\xe2\x96\x91\xe2\x96\x91 caf\xc3\xa9 \\(16) \\<contents>\r\n"
    "\\area 2\r\n"
    "\\section Keyboard\r\n"
    "\xf0\x9f\x98\x80 \\(1,16) \\<Getting started>\r\n";

Json At(int line, int character) {
  return {{"textDocument", {{"uri", "file:///a.txt"}}}, {"position", {{"line", line}, {"character", character}}}};
}

Json RangeOf(int l0, int c0, int l1, int c1) {
  return {{"start", {{"line", l0}, {"character", c0}}}, {"end", {{"line", l1}, {"character", c1}}}};
}

TEST(Features, OnASourceWithHighBytes) {
  for (const char* page : {"cp437", "latin1"}) {
    SCOPED_TRACE(page);
    Session s;
    s.Start({{"codePage", page}});
    s.Open(kFixture);
    s.Request(1, "textDocument/definition", At(2, 9));
    s.Request(2, "textDocument/references", At(3, 12));
    Json completion = At(2, 7);
    s.Request(3, "textDocument/completion", completion);
    s.Request(4, "textDocument/hover", At(2, 8));
    s.Request(5, "textDocument/documentSymbol", At(0, 0));
    s.Request(6, "textDocument/foldingRange", At(0, 0));
    Json rename = At(3, 10);
    rename["newName"] = "First steps";
    s.Request(7, "textDocument/rename", rename);
    Json clash = At(3, 10);
    clash["newName"] = "  keyboard ";
    s.Request(8, "textDocument/rename", clash);
    s.Request(9, "textDocument/prepareRename", At(2, 40));
    s.Request(10, "textDocument/completion", At(2, 2));
    s.Notify("textDocument/didChange", Json::parse(R"({"textDocument": {"uri": "file:///a.txt", "version": 2},
        "contentChanges": [{"text": "\\area 1\r\n\\section A\r\n"}]})"));
    s.Request(11, "shutdown");
    s.Notify("exit");
    const std::vector<Json> out = s.Run();
    EXPECT_EQ(s.Status, 0);

    const std::vector<Json> published = Notes(out, "textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 2u);
    const Json& diags = published[0]["diagnostics"];
    ASSERT_EQ(diags.size(), 2u) << diags.dump();
    // Columns in UTF-16 units: the two block characters and the e with
    // acute count one each, the emoji two. A number out of range marks its
    // whole attribute.
    EXPECT_EQ(diags[0]["range"], RangeOf(4, 8, 4, 13));
    EXPECT_EQ(diags[0]["message"], "Foreground palette number > 15");
    EXPECT_EQ(diags[0]["severity"], 1);
    EXPECT_EQ(diags[0]["code"], "foreground-palette-number-too-large");
    EXPECT_EQ(diags[1]["range"], RangeOf(7, 3, 7, 10));
    EXPECT_EQ(diags[1]["message"], "Background palette number > 15");
    EXPECT_TRUE(published[1]["diagnostics"].empty());
    EXPECT_EQ(published[1]["version"], 2);

    const Json& definition = (*Reply(out, 1))["result"];
    EXPECT_EQ(definition["range"], RangeOf(3, 0, 3, 28));
    const Json& references = (*Reply(out, 2))["result"];
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0]["range"], RangeOf(2, 5, 2, 23));
    EXPECT_EQ(references[1]["range"], RangeOf(7, 11, 7, 29));

    const Json& items = (*Reply(out, 3))["result"]["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]["label"], "Getting started");
    EXPECT_EQ(items[1]["textEdit"]["range"], RangeOf(2, 7, 2, 7));
    EXPECT_TRUE((*Reply(out, 10))["result"]["items"].empty());

    const std::string hover = (*Reply(out, 4))["result"]["contents"]["value"];
    EXPECT_EQ(hover.substr(0, hover.find('\n')), "section 1: GETTING STARTED");
    EXPECT_NE(hover.find("area 1, identifier 2, body size known once the source compiles, 2 links lead here"),
              std::string::npos) << hover;

    const Json& symbols = (*Reply(out, 5))["result"];
    ASSERT_EQ(symbols.size(), 2u);
    EXPECT_EQ(symbols[0]["name"], "area 1");
    ASSERT_EQ(symbols[0]["children"].size(), 2u);
    EXPECT_EQ(symbols[0]["children"][1]["name"], "Getting started");
    EXPECT_EQ(symbols[0]["children"][1]["range"], RangeOf(3, 0, 4, 25));
    EXPECT_EQ(symbols[1]["children"][0]["name"], "Keyboard");

    EXPECT_EQ((*Reply(out, 6))["result"],
              Json::parse(R"([{"startLine":1,"endLine":2,"kind":"region"},{"startLine":3,"endLine":4,"kind":"region"},
                              {"startLine":6,"endLine":7,"kind":"region"}])"));

    // The heading keeps its identifier; a link that named the old name
    // keeps its text and gets the new name as its target.
    const Json& edits = (*Reply(out, 7))["result"]["changes"]["file:///a.txt"];
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0], (Json{{"range", RangeOf(3, 9, 3, 28)}, {"newText", "First steps\\'2'"}}));
    EXPECT_EQ(edits[1], (Json{{"range", RangeOf(2, 22, 2, 22)}, {"newText", "\\=First steps"}}));
    EXPECT_EQ(edits[2], (Json{{"range", RangeOf(7, 28, 7, 28)}, {"newText", "\\=First steps"}}));
    EXPECT_EQ((*Reply(out, 8))["error"]["code"], -32803);
    // On a link with \=, the target is what is renamed.
    const Json& prepare = (*Reply(out, 9))["result"];
    EXPECT_EQ(prepare["placeholder"], "Keyboard");
    EXPECT_EQ(prepare["range"], RangeOf(2, 30, 2, 44));
  }
}

// Quick fixes and inlay hints through the protocol: a link to no section
// is offered the nearest names and a new section at the end of its area, an
// LF alone is offered CR LF, and each link that leads somewhere shows its
// section's number.
TEST(Features, QuickFixesAndInlayHints) {
  Session s;
  s.Start();
  s.Open("\\area 1\r\n"
         "\\section Contents\r\n"
         "See \\<Getting startd> and \\[Keys\\=Keybord].\r\n"
         "\\section Getting started\r\n"
         "x \\<dummy>\r\n"
         "\\area 2\r\n"
         "\\section Keyboard\r\n"
         "\\<Contents>\n"
         "\\<a\\=b\\=c> \\<>\r\n");  // targets no heading could take: no new section for them
  const auto over = [](int l0, int c0, int l1, int c1) {
    Json j = At(0, 0);
    j.erase("position");
    j["range"] = RangeOf(l0, c0, l1, c1);
    j["context"] = {{"diagnostics", Json::array()}};
    return j;
  };
  s.Request(1, "textDocument/codeAction", over(0, 0, 8, 0));
  s.Request(2, "textDocument/codeAction", over(2, 30, 2, 30));  // in the second link alone
  s.Request(3, "textDocument/codeAction", over(0, 0, 1, 0));
  s.Request(4, "textDocument/inlayHint", over(0, 0, 8, 0));
  s.Request(5, "textDocument/inlayHint", over(7, 0, 7, 3));
  Json bad = over(0, 0, 1, 0);
  bad["range"]["end"]["line"] = 1e30;
  s.Request(6, "textDocument/codeAction", bad);
  const std::vector<Json> out = s.Run();
  const auto edit = [](const Json& action) { return action["edit"]["changes"]["file:///a.txt"]; };
  const auto one = [](const Json& range, const std::string& text) { return Json::array({{{"range", range}, {"newText", text}}}); };

  const Json& all = (*Reply(out, 1))["result"];
  ASSERT_EQ(all.size(), 5u) << all.dump();
  EXPECT_EQ(all[0]["title"], "Link to 'Getting started' (section 1)");
  EXPECT_EQ(all[0]["kind"], "quickfix");
  EXPECT_TRUE(all[0]["isPreferred"].get<bool>());
  EXPECT_EQ(edit(all[0]), one(RangeOf(2, 6, 2, 20), "Getting started"));
  EXPECT_EQ(all[1]["title"], "Add a section 'Getting startd'");
  EXPECT_EQ(edit(all[1]), one(RangeOf(4, 10, 4, 10), "\r\n\\section Getting startd"));
  EXPECT_EQ(all[2]["title"], "Link to 'Keyboard' (section 2)");
  EXPECT_EQ(edit(all[2]), one(RangeOf(2, 34, 2, 41), "Keyboard"));
  EXPECT_EQ(edit(all[3]), one(RangeOf(4, 10, 4, 10), "\r\n\\section Keybord"));
  EXPECT_EQ(all[4]["title"], "Make every line end CR LF");
  // The LF alone replaced by CR LF (a CR inserted before it would be a
  // line end of its own), and the editor asked to write CR LF.
  EXPECT_EQ(edit(all[4]), one(RangeOf(7, 11, 8, 0), "\r\n"));
  EXPECT_FALSE(all[4].contains("isPreferred"));
  EXPECT_EQ(all[4]["command"], Json::parse(R"({"title": "Make every line end CR LF", "command": "helpc.lineEndsCrLf",
                                                "arguments": ["file:///a.txt"]})"));

  const Json& second = (*Reply(out, 2))["result"];
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0]["title"], "Link to 'Keyboard' (section 2)");
  EXPECT_TRUE((*Reply(out, 3))["result"].empty());

  EXPECT_EQ((*Reply(out, 4))["result"],
            Json::parse(R"([{"position": {"line": 4, "character": 4}, "label": "32767", "paddingRight": true,
                             "tooltip": "DUMMY: the link leads nowhere"},
                            {"position": {"line": 7, "character": 2}, "label": "0", "paddingRight": true,
                             "tooltip": "section 0: CONTENTS"}])"));
  EXPECT_EQ((*Reply(out, 5))["result"].size(), 1u);
  EXPECT_EQ((*Reply(out, 6))["error"]["code"], -32602);

  const Json& capabilities = (*Reply(out, 0))["result"]["capabilities"];
  EXPECT_EQ(capabilities["codeActionProvider"], Json::parse(R"({"codeActionKinds": ["quickfix"]})"));
  EXPECT_TRUE(capabilities["inlayHintProvider"].get<bool>());
}

// What is wrong is shown with what helps: a link to no section, marked on
// the link, with the nearest names to it; a duplicate name marked
// on the name, pointing at the heading that has it first.
TEST(Features, DiagnosticsMarkWhatIsWrong) {
  Session s;
  s.Start();
  s.Open("\\area 1\r\n"
         "\\section Contents\r\n"
         "\\<Keys> and \\<Contens> or \\[Keybord\\=Keyboad]\r\n"
         "\\section Keyboard\r\n"
         "\\section  keyboard \r\n"
         "ab \\{65,300} \\(3,99 x\r\n");
  const std::vector<Json> out = s.Run();
  const std::vector<Json> published = Notes(out, "textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 1u);
  const Json& diags = published[0]["diagnostics"];
  std::vector<Json> undefined, duplicate;
  std::vector<std::string> escapes;
  for (const Json& d : diags) {
    if (d["code"] == "undefined-target") undefined.push_back(d);
    if (d["code"] == "duplicate-section-name") duplicate.push_back(d);
    if (d["range"]["start"]["line"] == 5) escapes.push_back(d["code"].get<std::string>() + " " + d["range"].dump());
  }
  // An error in a code list or an attribute covers the escape (one left
  // open, up to the character where its bracket should stand).
  EXPECT_EQ(escapes, (std::vector<std::string>{"character-code-too-large " + RangeOf(5, 3, 5, 12).dump(),
                                               "background-palette-number-too-large " + RangeOf(5, 13, 5, 20).dump(),
                                               "missing-closing-parenthesis " + RangeOf(5, 13, 5, 20).dump()}));
  ASSERT_EQ(undefined.size(), 3u) << diags.dump();
  EXPECT_EQ(undefined[0]["message"], "'KEYS' undefined");
  EXPECT_EQ(undefined[0]["range"], RangeOf(2, 0, 2, 7));
  EXPECT_EQ(undefined[1]["range"], RangeOf(2, 12, 2, 22));
  EXPECT_EQ(undefined[2]["range"], RangeOf(2, 26, 2, 45));
  EXPECT_FALSE(undefined[0].contains("relatedInformation"));  // no name near enough
  ASSERT_EQ(undefined[1]["relatedInformation"].size(), 1u);
  EXPECT_EQ(undefined[1]["relatedInformation"][0]["message"], "did you mean 'Contents' (section 0)?");
  EXPECT_EQ(undefined[1]["relatedInformation"][0]["location"]["range"], RangeOf(1, 9, 1, 17));
  EXPECT_EQ(undefined[2]["relatedInformation"][0]["message"], "did you mean 'Keyboard' (section 1)?");
  ASSERT_EQ(duplicate.size(), 1u);
  EXPECT_EQ(duplicate[0]["range"], RangeOf(4, 10, 4, 19));
  ASSERT_EQ(duplicate[0]["relatedInformation"].size(), 1u);
  EXPECT_EQ(duplicate[0]["relatedInformation"][0]["message"], "section 1 has this name first");
  EXPECT_EQ(duplicate[0]["relatedInformation"][0]["location"]["range"], RangeOf(3, 9, 3, 17));
}

// A line end of CR CR LF is a warning with a quick fix that makes every
// such line end CR LF; a misspelt directive word gets the directive it was
// meant to be; each link to a section is a document link to its heading's
// line (a link to DUMMY is none).
TEST(Features, LineEndsDirectivesAndDocumentLinks) {
  Session s;
  s.Start();
  s.Open("\\area 1\r\n"
         "\\section Contents\r\n"
         "See \\<Keyboard> and \\<dummy>.\r\r\n"
         "\\secton Typo\r\n"
         "\\Section Other\r\n"
         "\\sections Keys\r\n"
         "\\section Keyboard\r\n");
  Json whole = At(0, 0);
  whole.erase("position");
  whole["range"] = RangeOf(0, 0, 8, 0);
  whole["context"] = {{"diagnostics", Json::array()}};
  s.Request(1, "textDocument/codeAction", whole);
  s.Request(2, "textDocument/documentLink", {{"textDocument", {{"uri", "file:///a.txt"}}}});
  const std::vector<Json> out = s.Run();

  const std::vector<Json> published = Notes(out, "textDocument/publishDiagnostics");
  ASSERT_EQ(published.size(), 1u);
  std::vector<std::string> warnings;
  for (const Json& d : published[0]["diagnostics"]) {
    if (d["severity"] == 2) warnings.push_back(d["code"].get<std::string>() + " " + d["range"].dump());
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "cr-cr-lf-line-end " + RangeOf(2, 29, 4, 0).dump(),
                          "misspelt-directive " + RangeOf(4, 0, 4, 7).dump(),
                          "misspelt-directive " + RangeOf(5, 0, 5, 8).dump(),
                          "misspelt-directive " + RangeOf(6, 0, 6, 9).dump(),
                      }));

  const auto edit = [](const Json& action) { return action["edit"]["changes"]["file:///a.txt"]; };
  const auto one = [](const Json& range, const std::string& text) { return Json::array({{{"range", range}, {"newText", text}}}); };
  const Json& actions = (*Reply(out, 1))["result"];
  ASSERT_EQ(actions.size(), 3u) << actions.dump();
  EXPECT_EQ(actions[0]["title"], "Write \\section for \\secton");
  EXPECT_TRUE(actions[0]["isPreferred"].get<bool>());
  EXPECT_EQ(edit(actions[0]), one(RangeOf(4, 0, 4, 7), "\\section"));
  EXPECT_EQ(actions[1]["title"], "Write \\section for \\Section");
  EXPECT_EQ(edit(actions[1]), one(RangeOf(5, 0, 5, 8), "\\section"));
  EXPECT_EQ(actions[2]["title"], "Make every CR CR LF line end CR LF");
  EXPECT_EQ(edit(actions[2]), one(RangeOf(2, 29, 3, 0), ""));

  EXPECT_EQ((*Reply(out, 2))["result"],
            Json::parse(R"([{"range": {"start": {"line": 2, "character": 4}, "end": {"line": 2, "character": 15}},
                             "target": "file:///a.txt#L8", "tooltip": "section 2: Keyboard"}])"));
  EXPECT_EQ((*Reply(out, 0))["result"]["capabilities"]["documentLinkProvider"], Json::parse(R"({"resolveProvider": false})"));
}

// Changes that already wait behind one another are analysed once, after
// the last of them; a request between them is answered from the text as it
// stands then.
TEST(Protocol, WaitingChangesSupersedeTheirAnalysis) {
  Session s;
  s.Start();
  s.Open("\\area 1\r\n\\section A\r\n");
  const auto change = [&](int version, const std::string& text) {
    s.Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///a.txt"}, {"version", version}}},
                                        {"contentChanges", Json::array({{{"text", text}}})}});
  };
  change(2, "\\area 1\r\n\\section A\r\n\\<B>\r\n");
  change(3, "\\area 1\r\n\\section A\r\n\\<C>\r\n");
  s.Request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///a.txt"}}}});
  change(4, "\\area 1\r\n\\section A\r\n\\<D>\r\n");
  change(5, "\\area 1\r\n\\section A\r\n\\<E>\r\n");
  const std::vector<Json> out = s.Run();
  std::vector<std::string> published;
  for (const Json& p : Notes(out, "textDocument/publishDiagnostics")) {
    published.push_back(std::to_string(p["version"].get<int>()) + " " + p["diagnostics"][0]["message"].get<std::string>());
  }
  EXPECT_EQ(published, (std::vector<std::string>{"3 'C' undefined", "5 'E' undefined"}));
  ASSERT_NE(Reply(out, 1), nullptr);
  EXPECT_EQ((*Reply(out, 1))["result"].size(), 1u);
}

// An analysis that fails in itself (memory running out) is no fault of the
// source: the editor is told with window/showMessage, and no diagnostics
// say the document is clean.
Analysis FailingAnalysis(std::string_view) {
  Analysis a;
  a.Failure = "out of memory while the source was analysed";
  return a;
}

TEST(Protocol, AFailedAnalysisIsShownAsAMessage) {
  Session s;
  s.Options.Analyser = FailingAnalysis;
  s.Start();
  s.Open("\\area 1\r\n\\section A\r\n");
  s.Request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///a.txt"}}}});
  const std::vector<Json> out = s.Run();
  EXPECT_TRUE(Notes(out, "textDocument/publishDiagnostics").empty());
  const std::vector<Json> shown = Notes(out, "window/showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["type"], 1);
  EXPECT_EQ(shown[0]["message"], "helpc-lsp cannot analyse file:///a.txt: out of memory while the source was analysed");
  ASSERT_NE(Reply(out, 1), nullptr);
  EXPECT_EQ((*Reply(out, 1))["result"], Json::array());
}

// Semantic tokens, decoded with the legend the server announces: what
// each part of a line is, in UTF-16 columns.
TEST(Features, SemanticTokens) {
  Session s;
  s.Start();
  s.Open("\\* a note\r\n"
         "\\area 2\r\n"
         "\\section Intro\\'5' more\r\n"
         "\xe2\x96\x91 \\(1,2)see \\<shown\\=Intro> \\{65} \\[open\r\n"
         "\\frobnicate\r\n");
  s.Request(1, "textDocument/semanticTokens/full", {{"textDocument", {{"uri", "file:///a.txt"}}}});
  const std::vector<Json> out = s.Run();
  const Json& legend = (*Reply(out, 0))["result"]["capabilities"]["semanticTokensProvider"]["legend"]["tokenTypes"];
  const Json& data = (*Reply(out, 1))["result"]["data"];
  ASSERT_EQ(data.size() % 5, 0u);
  std::vector<std::string> tokens;
  int line = 0, character = 0;
  for (std::size_t i = 0; i < data.size(); i += 5) {
    const int dl = data[i], dc = data[i + 1];
    character = dl == 0 ? character + dc : dc;
    line += dl;
    tokens.push_back(std::to_string(line) + ":" + std::to_string(character) + "+" + std::to_string(data[i + 2].get<int>()) +
                     " " + legend[data[i + 3].get<std::size_t>()].get<std::string>());
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"0:0+9 comment", "1:0+5 keyword", "1:6+1 number", "2:0+8 keyword",
                                              "2:9+5 class", "2:14+4 number", "2:18+5 class", "3:2+6 macro",
                                              "3:12+7 function", "3:19+8 string", "3:28+5 macro", "3:34+6 function"}));
}

}  // namespace
}  // namespace helpc::lsp

namespace helpc::lsp {
namespace {

// A document that the editor holds with LF alone while the file is CR LF
// on disk is read with CR LF: helpc's sections and links, no LF warning,
// and positions in the editor's text; edits back to the editor hold LF.
// Each way the server learns it, and the ways it must not assume it.
TEST(LineEnds, LfTextOfACrLfFileIsReadAsCrLf) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lsp_line_ends." + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string lf = "\\area 1\n\\section Intro\nsee \\<Next> and \\<Nex>\n\\section Next\nback to \\[intro]\n";
  std::string crlf;
  for (const char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  const auto write = [](const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; };
  struct Case {
    std::string Name;
    std::string OnDisk;      // empty: no such file
    Json Init;               // initializationOptions
    std::string Then;        // after the open: "save" (the file rewritten CR LF first), "command", or nothing
    bool ReadAsCrLf;
  };
  const std::vector<Case> cases = {
      {"a CR LF file held as LF", crlf, Json::object(), "", true},
      {"the option, no file", "", {{"lineEnds", "crlf"}}, "", true},
      {"a LF file saved as CR LF", lf, Json::object(), "save", true},
      {"the editor's command after the fix", lf, Json::object(), "command", true},
      {"a LF file", lf, Json::object(), "", false},
      {"no file", "", Json::object(), "", false},
      {"a LF file saved as LF", lf, Json::object(), "save", false},
      {"the option \"asSent\", a CR LF file", crlf, {{"lineEnds", "asSent"}}, "", true},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir / ("f" + std::to_string(k++) + ".txt");
    if (!c.OnDisk.empty()) write(file, c.OnDisk);
    const std::string uri = "file://" + file.string();
    std::vector<Json> out;
    Server server({}, [&](const std::string& json) { out.push_back(Json::parse(json)); });
    const auto send = [&](Json m) { m["jsonrpc"] = "2.0"; server.Handle(m.dump()); };
    send({{"id", 0}, {"method", "initialize"}, {"params", {{"initializationOptions", c.Init}}}});
    send({{"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri}, {"languageId", "helpc"}, {"version", 1}, {"text", lf}}}}}});
    if (c.Then == "save") {
      if (c.ReadAsCrLf) write(file, crlf);
      send({{"method", "textDocument/didSave"}, {"params", {{"textDocument", {{"uri", uri}}}}}});
    } else if (c.Then == "command") {
      send({{"id", 1}, {"method", "workspace/executeCommand"},
            {"params", {{"command", "helpc.editorWritesCrLf"}, {"arguments", Json::array({uri})}}}});
    }
    // A line typed as the editor sends it: LF alone.
    send({{"method", "textDocument/didChange"},
          {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                      {"contentChanges", Json::array({{{"range", RangeOf(4, 16, 4, 16)}, {"text", "\nsee \\<Intro>"}}})}}}});
    send({{"id", 2}, {"method", "textDocument/definition"},
          {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 5}, {"character", 7}}}}}});
    send({{"id", 3}, {"method", "textDocument/codeAction"},
          {"params", {{"textDocument", {{"uri", uri}}}, {"range", RangeOf(2, 19, 2, 19)}, {"context", {{"diagnostics", Json::array()}}}}}});
    const std::vector<Json> published = Notes(out, "textDocument/publishDiagnostics");
    ASSERT_FALSE(published.empty());
    std::vector<std::string> codes;
    for (const Json& d : published.back()["diagnostics"]) codes.push_back(d["code"].get<std::string>() + "@" + d["range"]["start"].dump());
    const auto* definition = Reply(out, 2);
    ASSERT_NE(definition, nullptr);
    if (c.ReadAsCrLf) {
      EXPECT_EQ(codes, (std::vector<std::string>{R"(undefined-target@{"character":16,"line":2})"}));
      EXPECT_EQ((*definition)["result"]["range"], RangeOf(1, 0, 1, 14));
      const Json& actions = (*Reply(out, 3))["result"];
      ASSERT_EQ(actions.size(), 2u) << actions.dump();
      EXPECT_EQ(actions[1]["edit"]["changes"][uri][0]["newText"], "\n\\section Nex");
    } else {
      EXPECT_NE(std::find(codes.begin(), codes.end(), R"(no-sections@{"character":0,"line":0})"), codes.end());
      EXPECT_TRUE((*definition)["result"].is_null());
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace helpc::lsp
