// The JSON of helpc-lsp's messages: the one header that names the JSON
// library (header-only, Debian's nlohmann-json3-dev; where it is missing
// helpc-lsp is not built at all, so no source of it needs a guard).
#pragma once

#include <nlohmann/json.hpp>

namespace helpc::lsp {

using Json = nlohmann::json;

// A message as text: compact, and bytes that are not UTF-8 replaced.
inline std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace helpc::lsp
