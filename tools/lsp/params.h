// The parameters of requests and notifications, read and checked: every
// member for its type, every number for its type and range, before any of
// it is used. A wrong one is -32602 (invalid params).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document.h"
#include "json.h"
#include "rpc.h"

namespace helpc::lsp {

// Members of `object` (which must be a JSON object): required, or optional
// (absent or null is none).
Result<const Json*> Member(const Json& object, std::string_view key);
Result<std::optional<const Json*>> OptionalMember(const Json& object, std::string_view key);

Result<std::string> StringMember(const Json& object, std::string_view key);
Result<bool> OptionalBool(const Json& object, std::string_view key, bool absent);

// A protocol `integer` (-2^31 to 2^31 - 1) and `uinteger` (0 to 2^31 - 1):
// a JSON number without fraction or exponent in that range.
Result<std::int32_t> IntegerValue(const Json& value, std::string_view what);
Result<std::uint32_t> UintegerValue(const Json& value, std::string_view what);

// {"line": L, "character": C}.
Result<Position> PositionValue(const Json& value);

// {"start": POSITION, "end": POSITION}.
struct PositionRange {
  Position Start;
  Position End;
};
Result<PositionRange> RangeValue(const Json& value);

// params.textDocument.uri.
Result<std::string> DocumentUri(const Json& params);

}  // namespace helpc::lsp
