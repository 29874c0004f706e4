/*
 * Answers the editor's messages: a table pairs each method name with its handler and the
 * capability it announces, and the lookup functions at the end read that table. A handler takes
 * the session and the raw params, checks them through the Result helpers, asks a feature function
 * about the open document in byte offsets, and turns the answer into lines, characters and UTF-8.
 * Documents live in the session from didOpen to didClose. A change only edits the text and marks
 * it stale; AnalyseStale later analyses the marked documents and publishes their diagnostics.
 * Handlers that read the analysis therefore rely on it having run since the last change.
 */
#include "methods.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "feature.h"
#include "fix.h"
#include "params.h"
#include "token.h"

#include "ground/diagnostic.h"

#include "helpc_version.h"

namespace helpc::lsp {

namespace {

// Symbol and completion kinds of the protocol.
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolClass = 5;
constexpr int kCompletionReference = 18;

// ---------------------------------------------------------------- values to JSON

Json PositionJson(const Document& d, std::uint32_t offset) {
  // The offset is looked up in the line table of the text the document holds now, so one kept from
  // before an edit would give a wrong place.
  const Position p = d.Lines.ToPosition(offset);
  return {{"line", p.Line}, {"character", p.Character}};
}

Json RangeJson(const Document& d, ByteRange r) {
  return {{"start", PositionJson(d, r.Begin)}, {"end", PositionJson(d, r.End)}};
}

// Nested braces of string and value pairs become a JSON object here, not an array; this holds for
// the literals below as well.
Json LocationJson(const std::string& uri, const Document& d, ByteRange r) { return {{"uri", uri}, {"range", RangeJson(d, r)}}; }

// Source text is held as bytes of the session's code page while JSON strings have to be UTF-8, so
// names, messages and new text taken from a document pass through here on their way out.
std::string Utf8(const Session& s, std::string_view bytes) { return BytesToUtf8(s.Options.Page, bytes); }

// Calls itself for the symbols inside an area, so the JSON nests as deep as the areas do. An area
// gets a children array even when it has none; other symbols get no such key.
Json SymbolJson(const Session& s, const Document& d, const Symbol& sym) {
  Json j = {{"name", Utf8(s, sym.Name)},
            {"kind", sym.Area ? kSymbolNamespace : kSymbolClass},
            {"range", RangeJson(d, sym.Range)},
            {"selectionRange", RangeJson(d, sym.Selection)}};
  if (!sym.Detail.empty()) j["detail"] = sym.Detail;
  if (sym.Area) {
    Json children = Json::array();
    for (const Symbol& c : sym.Children) children.push_back(SymbolJson(s, d, c));
    j["children"] = std::move(children);
  }
  return j;
}

// Sends the whole list for one document, since each publishDiagnostics replaces what the editor
// showed for that URI. The version goes with it, so an editor can tell which text the ranges
// belong to.
void Publish(Session& s, const std::string& uri, const Document& d) {
  if (!d.Result.Failure.empty()) {
    // No fault of the source: the editor is told, and keeps what it shows.
    s.Notify("window/showMessage", {{"type", 1}, {"message", "helpc-lsp cannot analyse " + uri + ": " + d.Result.Failure}});
    // Leaving before anything is published is what keeps the earlier diagnostics on screen; an
    // empty list would wipe them.
    return;
  }
  // Written as JSON text as it is made: a document may show thousands of
  // diagnostics, each with its related places.
  std::string& text = s.PublishText;
  // The buffer belongs to the session and is used again for each document, so it has to be started
  // over here and not appended to.
  text.assign(R"({"uri":)");
  AppendJsonString(text, uri);
  const auto number = [&](std::int64_t n) {
    // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
    // out of room and its error code needs no check.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, end);
  };
  text += R"(,"version":)";
  number(d.Version);
  text += R"(,"diagnostics":[)";
  const auto range = [&](ByteRange r) {
    const Position a = d.Lines.ToPosition(r.Begin), b = d.Lines.ToPosition(r.End);
    text += R"({"start":{"line":)";
    number(a.Line);
    text += R"(,"character":)";
    number(a.Character);
    text += R"(},"end":{"line":)";
    number(b.Line);
    text += R"(,"character":)";
    number(b.Character);
    text += "}}";
  };
  // Shared by every call of the lambda below, the note about left-out diagnostics included, so
  // commas come out right even when that note is the only entry.
  bool first = true;
  const auto diagnostic = [&](const Diagnostic& diag, ByteRange at, const std::vector<RelatedPlace>& related) {
    text += first ? "{" : ",{";
    first = false;
    text += R"("range":)";
    range(at);
    text += R"(,"severity":)";
    // The level goes out as its bare number, so the values of Severity have to be the protocol's:
    // 1 error, 2 warning, 3 information, 4 hint.
    number(static_cast<int>(diag.Level));
    text += R"(,"code":)";
    AppendJsonString(text, diag.Code);
    text += R"(,"source":"helpc","message":)";
    AppendJsonString(text, Utf8(s, diag.Message));
    if (!related.empty()) {
      text += R"(,"relatedInformation":[)";
      for (std::size_t i = 0; i < related.size(); ++i) {
        const RelatedPlace& r = related[i];
        text += i == 0 ? R"({"location":{"uri":)" : R"(,{"location":{"uri":)";
        // A related place carries the same URI as the diagnostic: both lie in this one document,
        // and both ranges are turned into positions by its line table.
        AppendJsonString(text, uri);
        text += R"(,"range":)";
        range(r.Range);
        text += R"(},"message":)";
        AppendJsonString(text, Utf8(s, r.Message));
        text += "}";
      }
      text += "]";
    }
    text += "}";
  };
  // Indexing Nearest makes an entry on the first publish of a URI; the entry outlives this call
  // and DidClose drops it.
  EachEditorDiagnostic(d.Bytes, d.Lines, d.Result, &s.Nearest[uri], diagnostic);
  // Tells the user that the list is cut short. With 5000 diagnostics kept and 200 left out, the
  // message is given "200" and then "5000", in that order.
  if (d.Result.DiagnosticsLeftOut != 0) {
    Diagnostic note;
    note.Level = Severity::kInformation;
    note.Id = DiagnosticId::kDiagnosticsLeftOut;
    note.Code = std::string(CodeOf(note.Id));
    note.Message = MessageOf(note.Id, {std::to_string(d.Result.DiagnosticsLeftOut), std::to_string(d.Result.Diagnostics.size())});
    diagnostic(note, note.Range, note.Related);
  }
  text += "]}";
  s.NotifyJson("textDocument/publishDiagnostics", text);
}

// ---------------------------------------------------------------- params

// The open document a request names, with its URI.
struct Target {
  std::string Uri;
  // Points into the session's Documents, which keep ownership; it is good while a request is
  // handled and must not be kept past a close of the document.
  Document* Doc = nullptr;
};

// The common first step of the handlers that need an open document. Params without a usable URI
// give the reader's own error, a URI that was not opened gives kRequestFailed, and on success Doc
// is not null.
Result<Target> OpenDocument(Session& s, const Json& params) {
  auto uri = DocumentUri(params);
  if (!uri) return uri.Error();
  const auto it = s.Documents.find(*uri);
  if (it == s.Documents.end()) return RpcError{kRequestFailed, "document not open: " + *uri};
  return Target{std::move(*uri), &it->second};
}

// A request at a position of an open document: its byte offset.
struct At {
  Target Where;
  std::uint32_t Offset = 0;
};

// Builds on OpenDocument and turns the line and character sent into a byte offset of the current
// text. The feature functions work with that offset alone.
Result<At> AtPosition(Session& s, const Json& params) {
  auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  const auto m = Member(params, "position");
  if (!m) return m.Error();
  const auto p = PositionValue(**m);
  if (!p) return p.Error();
  // Has to come before the return, which moves the target out of t.
  const std::uint32_t offset = t->Doc->Lines.ToOffset(*p);
  return At{std::move(*t), offset};
}

// A document's version, where the params give one.
Result<std::optional<std::int64_t>> VersionOf(const Json& text_document) {
  // An absent version is no error: DidOpen then takes 0 and DidChange keeps the version it has.
  // The three stars below open the result, then the member that may be absent, then its value.
  const auto m = OptionalMember(text_document, "version");
  if (!m) return m.Error();
  if (!*m) return std::optional<std::int64_t>();
  const auto v = IntegerValue(***m, "version");
  if (!v) return v.Error();
  return std::optional<std::int64_t>(*v);
}

// ---------------------------------------------------------------- requests

Result<Json> Initialize(Session& s, const Json& params) {
  if (s.Initialized) return RpcError{kInvalidRequest, "initialize was sent before"};
  if (params.is_object() && params.contains("initializationOptions")) {
    const Json& o = params["initializationOptions"];
    // A codePage that is not a string is passed over and the session's page stays as it was; a
    // string that names no known page is refused.
    if (o.is_object() && o.contains("codePage") && o["codePage"].is_string()) {
      const auto page = ParseCodePage(o["codePage"].get<std::string>());
      if (!page) return RpcError{kInvalidParams, "unknown code page " + o["codePage"].get<std::string>()};
      s.Options.Page = *page;
    }
    if (o.is_object() && o.contains("lineEnds")) {
      const Json& e = o["lineEnds"];
      if (!e.is_string() || (e != "crlf" && e != "asSent")) {
        return RpcError{kInvalidParams, "invalid params: 'lineEnds' is \"crlf\" or \"asSent\""};
      }
      // With "crlf", DidOpen takes text without a CR to be written with CR LF without looking at
      // the file; with "asSent" the file on disk decides.
      s.Options.WritesCrLf = e == "crlf";
    }
  }
  // Set only after the options have passed, so an initialize refused for a bad option can be sent
  // again with a better one.
  s.Initialized = true;
  return Json{{"capabilities", Capabilities()}, {"serverInfo", {{"name", "helpc-lsp"}, {"version", HELPC_VERSION}}}};
}

Result<Json> Shutdown(Session& s, const Json&) {
  // Only the flag is raised here; the documents stay as they are, and null is the answer the
  // protocol asks for.
  s.ShutDown = true;
  return Json(nullptr);
}

Result<Json> DefinitionRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  const Document& d = *at->Where.Doc;
  const auto heading = Definition(d, at->Offset);
  // Null tells the editor that there is nothing to go to at this place, which is a normal answer
  // and not an error.
  if (!heading) return Json(nullptr);
  return LocationJson(at->Where.Uri, d, *heading);
}

Result<Json> ReferencesRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  // Without a context, or with one that lacks includeDeclaration, the heading itself is not asked
  // for.
  bool declaration = false;
  const auto context = OptionalMember(params, "context");
  if (!context) return context.Error();
  if (*context) {
    const auto b = OptionalBool(***context, "includeDeclaration", false);
    if (!b) return b.Error();
    declaration = *b;
  }
  const Document& d = *at->Where.Doc;
  const auto ranges = References(d, at->Offset, declaration);
  // Two kinds of nothing differ here: no result at all answers null, while a result with no ranges
  // answers an empty array.
  if (!ranges) return Json(nullptr);
  Json list = Json::array();
  for (const ByteRange r : *ranges) list.push_back(LocationJson(at->Where.Uri, d, r));
  return list;
}

Result<Json> HoverRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  const Document& d = *at->Where.Doc;
  const auto hover = Hover(d, at->Offset);
  if (!hover) return Json(nullptr);
  // Sent as plain text, so that characters such as * or _ in the source are not taken for
  // Markdown.
  return Json{{"contents", {{"kind", "plaintext"}, {"value", Utf8(s, hover->Text)}}}, {"range", RangeJson(d, hover->Range)}};
}

Result<Json> CompletionRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  const Document& d = *at->Where.Doc;
  const Completions c = Complete(d, at->Offset);
  Json items = Json::array();
  if (!c.Items.empty()) {
    // Every item replaces the same stretch of text, so its range is worked out once, and not at
    // all when there are no items.
    const Json range = RangeJson(d, c.Replace);
    for (const CompletionItem& item : c.Items) {
      const std::string label = Utf8(s, item.Label);
      items.push_back({{"label", label},
                       {"kind", kCompletionReference},
                       {"detail", item.Detail},
                       {"sortText", item.Order},
                       {"filterText", label},
                       {"textEdit", {{"range", range}, {"newText", Utf8(s, item.NewText)}}}});
    }
  }
  // A complete list lets the editor narrow it by itself as the user types on, without asking again
  // for each letter.
  return Json{{"isIncomplete", false}, {"items", std::move(items)}};
}

Result<Json> SymbolsRequest(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  Json list = Json::array();
  for (const Symbol& sym : Symbols(*t->Doc)) list.push_back(SymbolJson(s, *t->Doc, sym));
  return list;
}

Result<Json> FoldingRequest(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  Json list = Json::array();
  // Folds are already given in lines, so no offset has to be turned into a position.
  for (const Fold& f : Folds(*t->Doc)) list.push_back({{"startLine", f.StartLine}, {"endLine", f.EndLine}, {"kind", "region"}});
  return list;
}

Result<Json> PrepareRenameRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  const Document& d = *at->Where.Doc;
  const auto spot = PrepareRename(d, at->Offset);
  if (!spot) return Json(nullptr);
  return Json{{"range", RangeJson(d, spot->Range)}, {"placeholder", Utf8(s, spot->Placeholder)}};
}

// The new name arrives as UTF-8, goes to Rename as bytes of the code page, and the edits come back
// as bytes and leave as UTF-8. A refusal becomes an error whose message the editor can show.
Result<Json> RenameRequest(Session& s, const Json& params) {
  const auto at = AtPosition(s, params);
  if (!at) return at.Error();
  const auto name = StringMember(params, "newName");
  if (!name) return name.Error();
  const Document& d = *at->Where.Doc;
  auto edits = Rename(d, at->Offset, Utf8ToBytes(s.Options.Page, *name));
  if (const auto* refused = std::get_if<RenameRefused>(&edits)) return RpcError{kRequestFailed, refused->Message};
  Json list = Json::array();
  for (const TextEdit& e : std::get<std::vector<TextEdit>>(edits)) {
    list.push_back({{"range", RangeJson(d, e.Range)}, {"newText", Utf8(s, ForEditor(d, e.NewText))}});
  }
  // All edits stand under the one URI, and their ranges are measured against the same unchanged
  // text, so the editor has to apply them as one.
  return Json{{"changes", {{at->Where.Uri, std::move(list)}}}};
}

// A request over a range of an open document: its byte offsets.
struct Over {
  Target Where;
  ByteRange Range;
};

Result<Over> OverRange(Session& s, const Json& params) {
  auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  const auto member = Member(params, "range");
  if (!member) return member.Error();
  const auto range = RangeValue(**member);
  if (!range) return range.Error();
  const EditorLines& lines = t->Doc->Lines;
  const std::uint32_t from = lines.ToOffset(range->Start);
  // An end before the start becomes an empty range: start 40 and end 25 give 40 to 40. The target
  // is moved out first, but `lines` refers to the document and not to t, so it can still be used.
  return Over{std::move(*t), {from, std::max(from, lines.ToOffset(range->End))}};
}

// Each action carries its finished edits, so the editor can apply one without asking the server
// again. Where nothing can be offered the answer is an empty array.
Result<Json> CodeActionRequest(Session& s, const Json& params) {
  const auto over = OverRange(s, params);
  if (!over) return over.Error();
  const Document& d = *over->Where.Doc;
  Json list = Json::array();
  for (const CodeAction& a : CodeActions(d, over->Range)) {
    Json edits = Json::array();
    for (const TextEdit& e : a.Edits) {
      edits.push_back({{"range", RangeJson(d, e.Range)}, {"newText", Utf8(s, ForEditor(d, e.NewText))}});
    }
    Json j = {{"title", Utf8(s, a.Title)}, {"kind", "quickfix"}, {"edit", {{"changes", {{over->Where.Uri, std::move(edits)}}}}}};
    if (a.Preferred) j["isPreferred"] = true;
    if (!a.Command.empty()) {
      // An editor applies the edit first and runs the command after it. The URI is the one
      // argument, in the form ExecuteCommand reads it back.
      j["command"] = {{"title", Utf8(s, a.Title)}, {"command", a.Command}, {"arguments", Json::array({over->Where.Uri})}};
    }
    list.push_back(std::move(j));
  }
  return list;
}

Result<Json> InlayHintRequest(Session& s, const Json& params) {
  const auto over = OverRange(s, params);
  if (!over) return over.Error();
  const Document& d = *over->Where.Doc;
  Json list = Json::array();
  for (const InlayHint& h : InlayHints(d, over->Range)) {
    list.push_back({{"position", PositionJson(d, h.At)},
                    {"label", std::to_string(h.Section)},
                    {"paddingRight", true},
                    {"tooltip", Utf8(s, h.Tooltip)}});
  }
  return list;
}

// A link's target is the source itself at the heading's line, as a line
// fragment (#L12) that editors open.
Result<Json> DocumentLinkRequest(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  const Document& d = *t->Doc;
  // A fragment already in the URI is cut off, as a second # would spoil the link. Without one,
  // find gives npos and substr keeps the whole URI.
  const std::string base = t->Uri.substr(0, t->Uri.find('#'));
  Json list = Json::array();
  for (const SectionLink& link : DocumentLinks(d)) {
    const std::uint32_t line = d.Lines.ToPosition(link.Heading.Begin).Line + 1;
    list.push_back({{"range", RangeJson(d, link.Range)},
                    {"target", base + "#L" + std::to_string(line)},
                    {"tooltip", Utf8(s, link.Tooltip)}});
  }
  return list;
}

Result<Json> SemanticTokensRequest(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  const Document& d = *t->Doc;
  // Each token as five numbers: its line and start relative to the token
  // before, its length, its kind and no modifiers.
  Json data = Json::array();
  Position last;
  for (const Token& token : SemanticTokens(d)) {
    const Position a = d.Lines.ToPosition(token.Begin);
    const Position b = d.Lines.ToPosition(token.End);
    data.push_back(a.Line - last.Line);
    data.push_back(a.Line == last.Line ? a.Character - last.Character : a.Character);
    data.push_back(b.Character - a.Character);
    // The number is an index into tokenTypes in the method table, where comment is 0 and macro is
    // 6; a new kind has to be added in both places at the same index.
    data.push_back(static_cast<int>(token.Kind));
    data.push_back(0);
    last = a;
  }
  return Json{{"data", std::move(data)}};
}

// ---------------------------------------------------------------- notifications
//
// Each is read and checked whole before it changes anything: a bad one is
// refused as a whole and leaves the documents as they were.

Result<Json> DidOpen(Session& s, const Json& params) {
  const auto td = Member(params, "textDocument");
  if (!td) return td.Error();
  const auto uri = StringMember(**td, "uri");
  if (!uri) return uri.Error();
  const auto version = VersionOf(**td);
  if (!version) return version.Error();
  const auto text = StringMember(**td, "text");
  if (!text) return text.Error();
  Document d;
  d.Version = version->value_or(0);
  // Text without a CR of a file that the editor writes with CR LF: the
  // file on disk ends its lines CR LF, or the editor said it writes so.
  d.CrLf = !HoldsCr(*text) && (s.Options.WritesCrLf || FileEndsLinesCrLf(*uri));
  SetText(d, s.Options.Page, *text);
  // Opening a URI that is already open replaces the old document whole, its text and its analysis.
  s.Documents[*uri] = std::move(d);
  return Json(nullptr);
}

// One entry of contentChanges: the whole text, or a range's.
struct Change {
  // Left empty when the entry has no range; DidChange then takes Text as the complete new
  // document.
  std::optional<PositionRange> Range;
  std::string Text;
};

Result<Change> ChangeValue(const Json& change) {
  Change c;
  auto text = StringMember(change, "text");
  if (!text) return text.Error();
  c.Text = std::move(*text);
  const auto range = OptionalMember(change, "range");
  if (!range) return range.Error();
  if (*range) {
    const auto r = RangeValue(***range);
    if (!r) return r.Error();
    c.Range = *r;
  }
  return c;
}

Result<Json> DidChange(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  // Indexing a const Json is only allowed for a key that exists, so this has to stay behind
  // OpenDocument's check of the params.
  const auto version = VersionOf(params["textDocument"]);
  if (!version) return version.Error();
  const auto changes = Member(params, "contentChanges");
  if (!changes) return changes.Error();
  if (!(*changes)->is_array()) return RpcError{kInvalidParams, "invalid params: 'contentChanges' is not an array"};
  // The entries are all read into this list before the first is applied, so a bad third entry does
  // not leave the first two in the text.
  std::vector<Change> list;
  for (const Json& change : **changes) {
    auto c = ChangeValue(change);
    if (!c) return c.Error();
    list.push_back(std::move(*c));
  }
  Document& d = *t->Doc;
  if (*version) d.Version = **version;
  // Each range is meant for the text as the entries before it left it, so offsets are looked up
  // inside the loop. With "ab", inserting "x" at character 0 gives "xab", and then deleting
  // characters 1 to 2 removes the "a".
  for (const Change& c : list) {
    if (!c.Range) {
      SetText(d, s.Options.Page, c.Text);
    } else {
      const std::uint32_t a = d.Lines.ToOffset(c.Range->Start);
      ReplaceText(d, s.Options.Page, a, d.Lines.ToOffset(c.Range->End), c.Text);
    }
  }
  // The analysis is put off to AnalyseStale, so several changes that arrive together can share one
  // run.
  d.Stale = true;
  return Json(nullptr);
}

// A document saved with CR LF line ends while the editor holds LF alone
// (Vim's 'fileformat' set to dos after the file was opened): from now on
// it is read with CR LF.
Result<Json> DidSave(Session& s, const Json& params) {
  const auto t = OpenDocument(s, params);
  if (!t) return t.Error();
  // Goes one way only: a document read with CR LF is not turned back by a save. The flag is tested
  // first, which spares a look at the file when the answer would change nothing.
  if (!t->Doc->CrLf && FileEndsLinesCrLf(t->Uri)) UseCrLf(*t->Doc);
  return Json(nullptr);
}

// The commands of the line-end fix (fix.h): the editor that runs
// kLineEndsCrLf itself says with kEditorWritesCrLf that it writes the
// document with CR LF now; one that leaves kLineEndsCrLf to the server is
// told how, unless its text already ends every line CR LF.
Result<Json> ExecuteCommand(Session& s, const Json& params) {
  const auto name = StringMember(params, "command");
  if (!name) return name.Error();
  // The same two names stand as plain text in the capability of workspace/executeCommand in the
  // table; they have to agree, or an editor is offered a command that is refused here.
  if (*name != kLineEndsCrLf && *name != kEditorWritesCrLf) return RpcError{kInvalidParams, "unknown command " + *name};
  const auto args = Member(params, "arguments");
  if (!args) return args.Error();
  if (!(*args)->is_array() || (*args)->empty() || !(**args)[0].is_string()) {
    return RpcError{kInvalidParams, "invalid params: 'arguments' is not [uri]"};
  }
  const std::string uri = (**args)[0].get<std::string>();
  const auto it = s.Documents.find(uri);
  if (it == s.Documents.end()) return RpcError{kRequestFailed, "document not open: " + uri};
  Document& d = it->second;
  if (*name == kEditorWritesCrLf) {
    UseCrLf(d);
  } else if (!d.CrLf && d.Bytes.find('\n') != std::string::npos &&
             std::any_of(d.Result.Diagnostics.begin(), d.Result.Diagnostics.end(),
                         [](const Diagnostic& diag) { return diag.Id == DiagnosticId::kLfLineEnd; })) {
    // Type 2 is the protocol's warning. The message is all that happens for this command: the
    // server does not change the text itself.
    s.Notify("window/showMessage",
             {{"type", 2},
              {"message", "helpc-lsp: the editor keeps the LF line ends of " + uri +
                              "; helpc needs CR LF: have the editor write it so (Vim and Neovim: :set fileformat=dos; "
                              "Emacs: C-x RET f dos) and save it"}});
  }
  // A command that was carried out and one that had nothing to do answer alike.
  return Json(nullptr);
}

// Closing a document that is not open is no error; the steps after the lookup do no harm then.
Result<Json> DidClose(Session& s, const Json& params) {
  const auto uri = DocumentUri(params);
  if (!uri) return uri.Error();
  const auto it = s.Documents.find(*uri);
  if (it != s.Documents.end()) s.Documents.erase(it);
  s.Nearest.erase(*uri);
  // The editor keeps diagnostics until the server replaces them, so an empty list is sent to clear
  // those of the closed document.
  s.Notify("textDocument/publishDiagnostics", {{"uri", *uri}, {"diagnostics", Json::array()}});
  return Json(nullptr);
}

// One row for each method: its name, whether it is a request, its handler, and the capability with
// its value as JSON text. An empty capability announces nothing by itself; prepareRename, for one,
// is announced in the row of rename. The 2 under "change" asks for incremental edits, which
// DidChange applies by range.
constexpr std::array kMethods = {
    Method{"initialize", true, Initialize, "", ""},
    Method{"shutdown", true, Shutdown, "", ""},
    Method{"textDocument/didOpen", false, DidOpen, "textDocumentSync",
           R"({"openClose": true, "change": 2, "save": {"includeText": false}})"},
    Method{"textDocument/didSave", false, DidSave, "", ""},
    Method{"textDocument/didChange", false, DidChange, "", ""},
    Method{"textDocument/didClose", false, DidClose, "", ""},
    Method{"textDocument/definition", true, DefinitionRequest, "definitionProvider", "true"},
    Method{"textDocument/references", true, ReferencesRequest, "referencesProvider", "true"},
    Method{"textDocument/hover", true, HoverRequest, "hoverProvider", "true"},
    Method{"textDocument/completion", true, CompletionRequest, "completionProvider",
           R"({"triggerCharacters": ["<", "[", "="]})"},
    Method{"textDocument/documentSymbol", true, SymbolsRequest, "documentSymbolProvider", "true"},
    Method{"textDocument/foldingRange", true, FoldingRequest, "foldingRangeProvider", "true"},
    Method{"textDocument/prepareRename", true, PrepareRenameRequest, "", ""},
    Method{"textDocument/rename", true, RenameRequest, "renameProvider", R"({"prepareProvider": true})"},
    Method{"textDocument/codeAction", true, CodeActionRequest, "codeActionProvider", R"({"codeActionKinds": ["quickfix"]})"},
    Method{"workspace/executeCommand", true, ExecuteCommand, "executeCommandProvider",
           R"({"commands": ["helpc.lineEndsCrLf", "helpc.editorWritesCrLf"]})"},
    Method{"textDocument/inlayHint", true, InlayHintRequest, "inlayHintProvider", "true"},
    Method{"textDocument/documentLink", true, DocumentLinkRequest, "documentLinkProvider", R"({"resolveProvider": false})"},
    Method{"textDocument/semanticTokens/full", true, SemanticTokensRequest, "semanticTokensProvider",
           R"({"legend": {"tokenTypes": ["comment", "keyword", "number", "class", "function", "string", "macro"],
               "tokenModifiers": []}, "full": true})"},
};

}  // namespace

namespace {

// Both ways to analyse below take their limits from here, so a document updated edit by edit is
// held to the same limits as one analysed from the start.
AnalyseLimits EditorLimits() {
  AnalyseLimits limits;
  limits.MostDiagnostics = kMostDiagnostics;
  limits.CompilerOutput = false;
  return limits;
}

}  // namespace

Analysis AnalyseForEditor(std::string_view bytes) { return Analyse(bytes, EditorLimits()); }

// Brings an existing analysis up to date in place, where AnalyseForEditor makes a new one, and
// passes on whether that worked.
bool AnalyseEditForEditor(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed) {
  return AnalyseEditInPlace(a, after, edit, removed, EditorLimits());
}

// Walks all open documents and leaves the unmarked ones alone. A document changed five times since
// the last call is analysed and published once, with its latest version.
void AnalyseStale(Session& s) {
  for (auto& [uri, d] : s.Documents) {
    if (!d.Stale) continue;
    Reanalyse(d, {s.Options.Analyser, s.Options.EditAnalyser});
    Publish(s, uri, d);
  }
}

// The span looks at the constant table, so it stays good for as long as the program runs.
std::span<const Method> Methods() { return kMethods; }

// Name and kind must both fit: "shutdown" sent as a notification finds nothing and gives null, as
// does an unknown name. The pointer goes into the constant table and is not the caller's to free.
const Method* FindMethod(std::string_view name, bool request) {
  for (const Method& m : kMethods) {
    if (m.Name == name && m.Request == request) return &m;
  }
  return nullptr;
}

Json Capabilities() {
  Json c = Json::object();
  for (const Method& m : kMethods) {
    // Parsed anew at each call, so a slip in a row's JSON text throws here while initialize is
    // being answered, not at build time. Each capability name may stand in one row only, as a
    // later row would overwrite it.
    if (!m.Capability.empty()) c[std::string(m.Capability)] = Json::parse(m.Announced);
  }
  return c;
}

}  // namespace helpc::lsp
