// The methods of the language server, in one table: each request and
// notification the server answers, its handler, and the capability it
// announces in the reply to initialize (the capabilities are built from the
// table, so that what is announced and what is handled cannot part).
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "code_page.h"
#include "document.h"
#include "fix.h"
#include "json.h"
#include "rpc.h"

namespace helpc::lsp {

// The analysis of an open document: at most kMostDiagnostics diagnostics
// kept (the rest counted), and no copy of the compiler's output.
inline constexpr std::size_t kMostDiagnostics = 5000;
Analysis AnalyseForEditor(std::string_view bytes);
// The same after one edit, from the analysis before it, where that can be
// done (incremental.h).
bool AnalyseEditForEditor(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed);

struct ServerOptions {
  CodePage Page = CodePage::kCp437;
  // The editor writes every help source with CR LF, whatever its buffer
  // holds (the initialization option {"lineEnds": "crlf"}): a document
  // opened without a CR is read with CR LF for each LF.
  bool WritesCrLf = false;
  // What analyses a document's bytes (tests put a failing one here).
  Analysis (*Analyser)(std::string_view bytes) = AnalyseForEditor;
  bool (*EditAnalyser)(Analysis& a, std::string_view after, const SourceEdit& edit, std::string_view removed) =
      AnalyseEditForEditor;
};

// What the handlers work on: the open documents and the life cycle.
struct Session {
  ServerOptions Options;
  bool Initialized = false;
  bool ShutDown = false;
  std::map<std::string, Document, std::less<>> Documents;
  // Of each open document, the ranking of its names that lead nowhere.
  std::map<std::string, NearestNames, std::less<>> Nearest;
  // The text of the last publishDiagnostics, its room kept for the next.
  std::string PublishText;
  // Whether a further message already waits on the input: a change then
  // leaves its document stale, for the analysis to follow the last change.
  bool MoreWaiting = false;
  // Sends a notification to the client.
  std::function<void(std::string_view method, Json params)> Notify;
  // The same, with the params as JSON text.
  std::function<void(std::string_view method, std::string_view params_json)> NotifyJson;
};

// A handler: the result of a request, or (for a notification, whose result
// is dropped) null; an error is answered, or logged for a notification.
using Handler = Result<Json> (*)(Session& session, const Json& params);

struct Method {
  std::string_view Name;
  bool Request = true;            // false: a notification
  Handler Run = nullptr;
  std::string_view Capability;    // the member of ServerCapabilities it announces; empty for none
  std::string_view Announced;     // that member's value, as JSON text
};

std::span<const Method> Methods();

// The request or notification of that name, or null.
const Method* FindMethod(std::string_view name, bool request);

// Analyses every stale document and publishes its diagnostics (or, where
// the analysis itself failed, says so with window/showMessage).
void AnalyseStale(Session& session);

// ServerCapabilities, from the table.
Json Capabilities();

}  // namespace helpc::lsp
