#include "server.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "analysis.h"
#include "document.h"
#include "ground/records.h"
#include "ground/scan_state.h"
#include "ground/sinks.h"
#include "scan/name.h"

#include "helpc_version.h"

namespace helpc::lsp {

namespace {

using Json = nlohmann::json;

// JSON-RPC and protocol error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestFailed = -32803;

// Symbol and completion kinds of the protocol.
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolClass = 5;
constexpr int kCompletionReference = 18;

struct RequestError {
  int Code;
  std::string Message;
};

struct Document {
  std::string Bytes;
  std::vector<std::uint32_t> Wide;
  EditorLines Lines;
  Analysis Result;
  long long Version = 0;
};

Json PositionJson(const Document& d, std::uint32_t offset) {
  const Position p = d.Lines.ToPosition(offset);
  return {{"line", p.Line}, {"character", p.Character}};
}

Json RangeJson(const Document& d, ByteRange r) {
  return {{"start", PositionJson(d, r.Begin)}, {"end", PositionJson(d, r.End)}};
}

std::uint32_t OffsetOf(const Document& d, const Json& position) {
  const auto line = position.at("line").get<std::int64_t>();
  const auto character = position.at("character").get<std::int64_t>();
  if (line < 0 || character < 0) throw RequestError{kInvalidParams, "negative position"};
  const auto clamp = [](std::int64_t v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0xFFFFFFFF)); };
  return d.Lines.ToOffset({clamp(line), clamp(character)});
}

bool Within(ByteRange r, std::uint32_t offset) { return offset >= r.Begin && offset <= r.End; }

}  // namespace

struct Server::State {
  ServerOptions Options;
  Send Out;
  bool Initialized = false;
  bool ShutDown = false;
  bool Exited = false;
  std::map<std::string, Document> Documents;

  void Reply(const Json& id, Json result) { Out(Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}.dump(-1, ' ', false, Json::error_handler_t::replace)); }
  void Fail(const Json& id, int code, const std::string& message) {
    Out(Json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void Notify(const std::string& method, Json params) {
    Out(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void Log(int type, const std::string& message) { Notify("window/logMessage", {{"type", type}, {"message", message}}); }

  std::string Utf8(std::string_view bytes) const { return BytesToUtf8(Options.Page, bytes); }

  Document& Doc(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const auto it = Documents.find(uri);
    if (it == Documents.end()) throw RequestError{kRequestFailed, "document not open: " + uri};
    return it->second;
  }

  void SetText(Document& d, std::string_view utf8) {
    d.Wide.clear();
    d.Bytes = Utf8ToBytes(Options.Page, utf8, &d.Wide);
    d.Lines = EditorLines(d.Bytes, d.Wide);
    d.Result = Analyse(d.Bytes);
  }

  void Publish(const std::string& uri, const Document& d) {
    Json list = Json::array();
    for (const Diagnostic& diag : d.Result.Diagnostics) {
      Json j = {{"range", RangeJson(d, diag.Range)},
                {"severity", static_cast<int>(diag.Level)},
                {"code", diag.Code},
                {"source", "helpc"},
                {"message", Utf8(diag.Message)}};
      if (!diag.Related.empty()) {
        Json related = Json::array();
        for (const RelatedPlace& r : diag.Related) {
          related.push_back({{"location", {{"uri", uri}, {"range", RangeJson(d, r.Range)}}}, {"message", Utf8(r.Message)}});
        }
        j["relatedInformation"] = std::move(related);
      }
      list.push_back(std::move(j));
    }
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"version", d.Version}, {"diagnostics", std::move(list)}});
  }

  // The section a position names: the heading it stands in or the link it
  // stands in (a link to no section names none).
  std::optional<int> SectionAt(const Document& d, std::uint32_t offset) const {
    for (const SectionInfo& s : d.Result.Sections) {
      if (Within(s.Heading, offset)) return s.Number;
    }
    const LinkInfo* link = LinkAt(d, offset);
    if (link != nullptr && link->Section >= 0 && link->Section < static_cast<int>(d.Result.Sections.size())) {
      return link->Section;
    }
    return std::nullopt;
  }

  static const LinkInfo* LinkAt(const Document& d, std::uint32_t offset) {
    const auto& links = d.Result.Links;
    // Links stand in the order of the source; find the last that starts at
    // or before the offset.
    auto it = std::upper_bound(links.begin(), links.end(), offset,
                               [](std::uint32_t off, const LinkInfo& l) { return off < l.Range.Begin; });
    while (it != links.begin()) {
      --it;
      if (offset < it->Range.End || (offset == it->Range.End && !it->Closed)) return &*it;
      if (it->Range.End < offset) break;
    }
    return nullptr;
  }

  Json Location(const std::string& uri, const Document& d, ByteRange r) { return {{"uri", uri}, {"range", RangeJson(d, r)}}; }

  std::string HoverText(const Document& d, int n) const {
    const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(n)];
    std::string t = "section " + std::to_string(n) + ": " + Utf8(s.Name) + "\n\n";
    t += s.Area == 0 ? std::string("in no area") : "area " + std::to_string(s.Area);
    t += s.Identifier == -1 ? std::string(", no identifier") : ", identifier " + std::to_string(s.Identifier);
    if (s.BodySize >= 0) {
      t += ", body of " + std::to_string(s.BodySize) + " bytes in " + std::to_string(s.Lines) + " strings";
    } else {
      t += ", body size known once the source compiles";
    }
    t += ", " + std::to_string(s.References) + (s.References == 1 ? " link leads here" : " links lead here");
    return t;
  }

  // ---------------------------------------------------------------- requests

  Json Initialize(const Json& params) {
    if (params.is_object() && params.contains("initializationOptions")) {
      const Json& o = params["initializationOptions"];
      if (o.is_object() && o.contains("codePage") && o["codePage"].is_string()) {
        const auto page = ParseCodePage(o["codePage"].get<std::string>());
        if (!page) throw RequestError{kInvalidParams, "unknown code page " + o["codePage"].get<std::string>()};
        Options.Page = *page;
      }
    }
    Initialized = true;
    return {{"capabilities",
             {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"hoverProvider", true},
              {"documentSymbolProvider", true},
              {"foldingRangeProvider", true},
              {"renameProvider", {{"prepareProvider", true}}},
              {"completionProvider", {{"triggerCharacters", {"<", "[", "="}}}}}},
            {"serverInfo", {{"name", "helpc-lsp"}, {"version", HELPC_VERSION}}}};
  }

  Json Definition(const Json& params) {
    const Document& d = Doc(params);
    const LinkInfo* link = LinkAt(d, OffsetOf(d, params.at("position")));
    if (link == nullptr || link->Section < 0 || link->Section >= static_cast<int>(d.Result.Sections.size())) return nullptr;
    return Location(params["textDocument"]["uri"], d, d.Result.Sections[static_cast<std::size_t>(link->Section)].Heading);
  }

  Json References(const Json& params) {
    const Document& d = Doc(params);
    const std::string uri = params["textDocument"]["uri"];
    const auto n = SectionAt(d, OffsetOf(d, params.at("position")));
    if (!n) return nullptr;
    Json list = Json::array();
    const bool declaration = params.contains("context") && params["context"].value("includeDeclaration", false);
    if (declaration) list.push_back(Location(uri, d, d.Result.Sections[static_cast<std::size_t>(*n)].NameRange));
    for (const LinkInfo& l : d.Result.Links) {
      if (l.Section == *n) list.push_back(Location(uri, d, l.Range));
    }
    return list;
  }

  Json Hover(const Json& params) {
    const Document& d = Doc(params);
    const std::uint32_t offset = OffsetOf(d, params.at("position"));
    const LinkInfo* link = LinkAt(d, offset);
    std::string text;
    ByteRange range;
    if (const auto n = SectionAt(d, offset)) {
      text = HoverText(d, *n);
      range = link != nullptr ? link->Range : d.Result.Sections[static_cast<std::size_t>(*n)].NameRange;
    } else if (link != nullptr) {
      text = link->Section == kDummySection ? "the reserved target DUMMY: the link leads nowhere (number 32767)"
                                            : "'" + Utf8(link->Target) + "' names no section";
      range = link->Range;
    } else {
      return nullptr;
    }
    return {{"contents", {{"kind", "plaintext"}, {"value", text}}}, {"range", RangeJson(d, range)}};
  }

  Json Completion(const Json& params) {
    const Document& d = Doc(params);
    const std::uint32_t offset = OffsetOf(d, params.at("position"));
    const Position at = d.Lines.ToPosition(offset);
    const std::uint32_t start = d.Lines.LineStart(at.Line);
    // The link open at the cursor, if any: its text (or \= target) starts
    // at `open`.
    std::optional<std::uint32_t> open;
    char closing = '>';
    for (std::uint32_t i = start; i < offset; ++i) {
      const char ch = d.Bytes[i];
      if (ch == '\\' && i + 1 < offset) {
        const char next = d.Bytes[i + 1];
        if (next == '<' || next == '[') {
          open = i + 2;
          closing = next == '<' ? '>' : ']';
        } else if (next == '=' && open) {
          open = i + 2;
        }
        ++i;
      } else if (open && ch == closing) {
        open.reset();
      }
    }
    Json items = Json::array();
    if (!open) return {{"isIncomplete", false}, {"items", items}};
    const Json range = RangeJson(d, {*open, offset});
    for (const SectionInfo& s : d.Result.Sections) {
      std::string text;
      for (const char ch : s.Written) {
        if (ch == closing) text += '\\';
        text += ch;
      }
      const std::string label = Utf8(s.Written);
      char order[16];
      std::snprintf(order, sizeof order, "%05d", s.Number);
      items.push_back({{"label", label},
                       {"kind", kCompletionReference},
                       {"detail", "section " + std::to_string(s.Number) + (s.Area != 0 ? ", area " + std::to_string(s.Area) : "")},
                       {"sortText", order},
                       {"filterText", label},
                       {"textEdit", {{"range", range}, {"newText", Utf8(text)}}}});
    }
    return {{"isIncomplete", false}, {"items", std::move(items)}};
  }

  Json Symbols(const Json& params) {
    const Document& d = Doc(params);
    const auto section_symbol = [&](const SectionInfo& s) {
      return Json{{"name", s.Written.empty() ? Utf8(s.Name) : Utf8(s.Written)},
                  {"detail", "section " + std::to_string(s.Number)},
                  {"kind", kSymbolClass},
                  {"range", RangeJson(d, s.Extent)},
                  {"selectionRange", RangeJson(d, s.NameRange)}};
    };
    Json list = Json::array();
    for (const SectionInfo& s : d.Result.Sections) {
      if (s.Area == 0) list.push_back(section_symbol(s));
    }
    for (const AreaInfo& a : d.Result.Areas) {
      Json children = Json::array();
      for (const int n : a.Sections) children.push_back(section_symbol(d.Result.Sections[static_cast<std::size_t>(n)]));
      list.push_back({{"name", "area " + std::to_string(a.Number)},
                      {"kind", kSymbolNamespace},
                      {"range", RangeJson(d, a.Extent)},
                      {"selectionRange", RangeJson(d, a.Directive)},
                      {"children", std::move(children)}});
    }
    return list;
  }

  Json Folding(const Json& params) {
    const Document& d = Doc(params);
    Json list = Json::array();
    for (const SectionInfo& s : d.Result.Sections) {
      const Position a = d.Lines.ToPosition(s.Extent.Begin);
      const Position b = d.Lines.ToPosition(s.Extent.End);
      if (b.Line > a.Line) list.push_back({{"startLine", a.Line}, {"endLine", b.Line}, {"kind", "region"}});
    }
    return list;
  }

  // The section to rename at a position, or an error.
  int RenameTarget(const Document& d, const Json& params) {
    const auto n = SectionAt(d, OffsetOf(d, params.at("position")));
    if (!n) throw RequestError{kRequestFailed, "no section heading or link to a section here"};
    return *n;
  }

  Json PrepareRename(const Json& params) {
    const Document& d = Doc(params);
    const std::uint32_t offset = OffsetOf(d, params.at("position"));
    const auto n = SectionAt(d, offset);
    if (!n) return nullptr;
    const SectionInfo& s = d.Result.Sections[static_cast<std::size_t>(*n)];
    const LinkInfo* link = LinkAt(d, offset);
    const ByteRange range = link != nullptr && !Within(s.Heading, offset) ? link->Text : s.NameRange;
    return {{"range", RangeJson(d, range)}, {"placeholder", Utf8(s.Written)}};
  }

  Json Rename(const Json& params) {
    const Document& d = Doc(params);
    const std::string uri = params["textDocument"]["uri"];
    const int n = RenameTarget(d, params);
    const std::string name = Utf8ToBytes(Options.Page, params.at("newName").get<std::string>());
    if (name.find_first_of("\\\r\n") != std::string::npos) {
      throw RequestError{kRequestFailed, "a section name for rename holds no backslash and no line end"};
    }
    // The new name as the section directive reads it.
    DiscardSink discard;
    ScanState s = ScanOf(name, discard);
    int p = 1, identifier = -1;
    const Text normal = ScanName(s, p, 0, true, identifier);
    if (normal.Empty() || name.size() > 255) throw RequestError{kRequestFailed, "the new name is empty"};
    if (normal.Length() > kMaxNameLength) throw RequestError{kRequestFailed, "the new name is longer than 80 characters"};
    for (const SectionInfo& other : d.Result.Sections) {
      if (other.Number != n && other.Name == normal.View()) {
        throw RequestError{kRequestFailed, "section " + std::to_string(other.Number) + " has that name already"};
      }
    }
    const SectionInfo& section = d.Result.Sections[static_cast<std::size_t>(n)];
    // The heading keeps its identifier escapes after the new name.
    const std::string_view old_text = std::string_view(d.Bytes).substr(section.NameRange.Begin, section.NameRange.End - section.NameRange.Begin);
    std::string heading = name;
    for (std::size_t i = 0; i + 1 < old_text.size(); ++i) {
      if (old_text[i] != '\\') continue;
      if (old_text[i + 1] == '\'') {
        std::size_t j = i + 2;
        while (j < old_text.size() && old_text[j] >= '0' && old_text[j] <= '9') ++j;
        if (j < old_text.size() && old_text[j] == '\'') ++j;
        heading.append(old_text.substr(i, j - i));
        i = j - 1;
      } else {
        ++i;
      }
    }
    Json edits = Json::array();
    edits.push_back({{"range", RangeJson(d, section.NameRange)}, {"newText", Utf8(heading)}});
    for (const LinkInfo& l : d.Result.Links) {
      if (l.Section != n) continue;
      std::string target;
      for (const char ch : name) {
        if (ch == l.Closing) target += '\\';
        target += ch;
      }
      if (l.HasTarget) {
        edits.push_back({{"range", RangeJson(d, l.TargetText)}, {"newText", Utf8(target)}});
      } else {
        edits.push_back({{"range", RangeJson(d, {l.Close, l.Close})}, {"newText", Utf8("\\=" + target)}});
      }
    }
    return {{"changes", {{uri, std::move(edits)}}}};
  }

  // ---------------------------------------------------------------- notifications

  void DidOpen(const Json& params) {
    const Json& td = params.at("textDocument");
    const std::string uri = td.at("uri").get<std::string>();
    Document& d = Documents[uri];
    d.Version = td.value("version", 0LL);
    SetText(d, td.at("text").get<std::string>());
    Publish(uri, d);
  }

  void DidChange(const Json& params) {
    Document& d = Doc(params);
    const std::string uri = params["textDocument"]["uri"];
    d.Version = params["textDocument"].value("version", d.Version);
    for (const Json& change : params.at("contentChanges")) {
      const std::string text = change.at("text").get<std::string>();
      if (!change.contains("range")) {
        SetText(d, text);
        continue;
      }
      // A change of a range: splice the bytes, and shift the wide
      // characters after it.
      const std::uint32_t a = OffsetOf(d, change["range"].at("start"));
      const std::uint32_t b = std::max(a, OffsetOf(d, change["range"].at("end")));
      std::vector<std::uint32_t> wide;
      const std::string bytes = Utf8ToBytes(Options.Page, text, &wide);
      std::vector<std::uint32_t> all;
      for (const std::uint32_t w : d.Wide) {
        if (w < a) all.push_back(w);
      }
      for (const std::uint32_t w : wide) all.push_back(a + w);
      for (const std::uint32_t w : d.Wide) {
        if (w >= b) all.push_back(w - (b - a) + static_cast<std::uint32_t>(bytes.size()));
      }
      d.Bytes.replace(a, b - a, bytes);
      d.Wide = std::move(all);
      d.Lines = EditorLines(d.Bytes, d.Wide);
      d.Result = Analyse(d.Bytes);
    }
    Publish(uri, d);
  }

  void DidClose(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    Documents.erase(uri);
    Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
  }

  // ---------------------------------------------------------------- dispatch

  Json Request(const std::string& method, const Json& params) {
    if (method == "initialize") return Initialize(params);
    if (method == "shutdown") {
      ShutDown = true;
      return nullptr;
    }
    if (method == "textDocument/definition") return Definition(params);
    if (method == "textDocument/references") return References(params);
    if (method == "textDocument/hover") return Hover(params);
    if (method == "textDocument/completion") return Completion(params);
    if (method == "textDocument/documentSymbol") return Symbols(params);
    if (method == "textDocument/foldingRange") return Folding(params);
    if (method == "textDocument/prepareRename") return PrepareRename(params);
    if (method == "textDocument/rename") return Rename(params);
    throw RequestError{kMethodNotFound, "unknown method " + method};
  }

  void Notification(const std::string& method, const Json& params) {
    if (method == "textDocument/didOpen") {
      DidOpen(params);
    } else if (method == "textDocument/didChange") {
      DidChange(params);
    } else if (method == "textDocument/didClose") {
      DidClose(params);
    }
    // Every other notification (initialized, didSave, $/cancelRequest, ...)
    // asks nothing of this server.
  }

  void Handle(std::string_view text) {
    Json msg;
    try {
      msg = Json::parse(text);
    } catch (const Json::exception& e) {
      Fail(nullptr, kParseError, std::string("malformed JSON: ") + e.what());
      return;
    }
    if (!msg.is_object()) {
      Fail(nullptr, kInvalidRequest, "a message is a JSON object");
      return;
    }
    const bool has_id = msg.contains("id");
    const Json id = has_id ? msg["id"] : Json(nullptr);
    if (has_id && !id.is_string() && !id.is_number_integer()) {
      Fail(nullptr, kInvalidRequest, "a request's id is a string or an integer");
      return;
    }
    if (!msg.contains("method") || !msg["method"].is_string()) {
      // A response to a request of ours (this server sends none) or junk.
      if (has_id && !msg.contains("result") && !msg.contains("error")) Fail(id, kInvalidRequest, "a request names its method");
      return;
    }
    const std::string method = msg["method"].get<std::string>();
    const Json params = msg.contains("params") ? msg["params"] : Json::object();
    if (method == "exit") {
      Exited = true;
      return;
    }
    if (!Initialized && method != "initialize") {
      if (has_id) Fail(id, kServerNotInitialized, "the server is not initialized yet");
      return;
    }
    if (ShutDown) {
      if (has_id) Fail(id, kInvalidRequest, "the server is shutting down");
      return;
    }
    try {
      if (has_id) {
        if (method == "initialize" && Initialized) throw RequestError{kInvalidRequest, "initialize was sent before"};
        Reply(id, Request(method, params));
      } else {
        Notification(method, params);
      }
    } catch (const RequestError& e) {
      if (has_id) {
        Fail(id, e.Code, e.Message);
      } else {
        Log(1, method + ": " + e.Message);
      }
    } catch (const Json::exception& e) {
      if (has_id) {
        Fail(id, kInvalidParams, std::string("invalid params: ") + e.what());
      } else {
        Log(1, method + ": invalid params: " + e.what());
      }
    } catch (const std::exception& e) {
      if (has_id) {
        Fail(id, kInternalError, e.what());
      } else {
        Log(1, method + ": " + e.what());
      }
    }
  }
};

Server::Server(ServerOptions options, Send send) : S(std::make_unique<State>()) {
  S->Options = options;
  S->Out = std::move(send);
}

Server::~Server() = default;

bool Server::Handle(std::string_view json) {
  S->Handle(json);
  return !S->Exited;
}

void Server::Log(int type, const std::string& message) { S->Log(type, message); }

int Server::ExitStatus() const { return S->ShutDown && S->Exited ? 0 : 1; }

int Serve(std::istream& in, std::ostream& out, ServerOptions options) {
  Server server(options, [&](const std::string& json) {
    out << "Content-Length: " << json.size() << "\r\n\r\n" << json;
    out.flush();
  });
  constexpr std::size_t kMaxMessage = 256u << 20;
  std::string line;
  while (true) {
    // The header: lines up to an empty one; only Content-Length counts.
    std::optional<std::size_t> length;
    bool any = false;
    bool bad = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) {
        if (any) break;
        continue;
      }
      any = true;
      constexpr std::string_view kLength = "content-length:";
      std::string lower;
      for (const char ch : line.substr(0, kLength.size())) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
      if (lower == kLength) {
        const std::string digits = line.substr(kLength.size());
        char* end = nullptr;
        const unsigned long long v = std::strtoull(digits.c_str(), &end, 10);
        if (end == digits.c_str() || digits.find('-') != std::string::npos) {
          bad = true;
        } else {
          length = static_cast<std::size_t>(std::min<unsigned long long>(v, ~std::size_t{0}));
        }
      }
    }
    if (!any) break;  // the end of the input
    if (!length || bad) {
      server.Log(1, "a message header without a valid Content-Length; skipped");
      continue;
    }
    if (*length > kMaxMessage) {
      server.Log(1, "a message of " + std::to_string(*length) + " bytes is too long; skipped");
      in.ignore(static_cast<std::streamsize>(std::min<std::size_t>(*length, static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max()))));
      if (!in) break;
      continue;
    }
    std::string body(*length, '\0');
    in.read(body.data(), static_cast<std::streamsize>(*length));
    if (static_cast<std::size_t>(in.gcount()) != *length) break;
    if (!server.Handle(body)) break;
  }
  return server.ExitStatus();
}

}  // namespace helpc::lsp
