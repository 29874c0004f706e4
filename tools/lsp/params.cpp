/*
 * Takes typed values out of a JSON value and returns either the value or an invalid-params error
 * naming the member at fault. The readers build on one another: RangeValue goes through
 * PositionValue to UintegerValue and IntegerIn, and DocumentUri goes through StringMember to
 * Member. Each step returns the first error it meets, so a caller gets one error and no partly
 * filled value.
 */
#include "params.h"

#include <limits>

namespace helpc::lsp {

namespace {

// -32602, naming the member: "invalid params: 'KEY' REST".
RpcError Invalid(std::string_view key, std::string_view rest) {
  std::string m = "invalid params: '";
  m.append(key).append("' ").append(rest);
  return {kInvalidParams, std::move(m)};
}

// Whether `value` is a JSON integer in [low, high].
bool IntegerIn(const Json& value, std::int64_t low, std::int64_t high) {
  // Unsigned numbers are compared as unsigned, and first, because is_number_integer is true for
  // them too. Read as int64, 18446744073709551615 would become -1 and pass a low of -2^31.
  // Skipping `low` is right only while it is zero or less and `high` is not negative, as in both
  // callers.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high);
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    return v >= low && v <= high;
  }
  return false;  // floats (1e30, 1.5), strings, ...: never converted
}

}  // namespace

Result<const Json*> Member(const Json& object, std::string_view key) {
  if (!object.is_object()) return Invalid(key, "is looked for in a value that is not an object");
  const auto it = object.find(key);
  if (it == object.end()) return Invalid(key, "is missing");
  // The pointer leads into `object`, so it is good only while that value lives unchanged.
  return &*it;
}

Result<std::optional<const Json*>> OptionalMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return Invalid(key, "is looked for in a value that is not an object");
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<const Json*>();
  return std::optional<const Json*>(&*it);
}

Result<std::string> StringMember(const Json& object, std::string_view key) {
  const auto m = Member(object, key);
  if (!m) return m.Error();
  if (!(*m)->is_string()) return Invalid(key, "is not a string");
  return (*m)->get<std::string>();
}

Result<bool> OptionalBool(const Json& object, std::string_view key, bool absent) {
  const auto m = OptionalMember(object, key);
  if (!m) return m.Error();
  // Two layers are opened here: the Result fails on a non-object, while the optional inside it is
  // empty for an absent or null member.
  if (!*m) return absent;
  if (!(**m)->is_boolean()) return Invalid(key, "is not true or false");
  return (**m)->get<bool>();
}

Result<std::int32_t> IntegerValue(const Json& value, std::string_view what) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min(), kHigh = std::numeric_limits<std::int32_t>::max();
  if (!IntegerIn(value, kLow, kHigh)) return Invalid(what, "is not an integer from -2^31 to 2^31 - 1");
  return static_cast<std::int32_t>(value.get<std::int64_t>());
}

Result<std::uint32_t> UintegerValue(const Json& value, std::string_view what) {
  if (!IntegerIn(value, 0, std::numeric_limits<std::int32_t>::max())) {
    return Invalid(what, "is not an integer from 0 to 2^31 - 1");
  }
  return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

// Both members are looked up before either number is checked: {"line": -1} is refused for its
// missing 'character', not for the -1.
Result<Position> PositionValue(const Json& value) {
  const auto line = Member(value, "line");
  if (!line) return line.Error();
  const auto character = Member(value, "character");
  if (!character) return character.Error();
  const auto l = UintegerValue(**line, "line");
  if (!l) return l.Error();
  const auto c = UintegerValue(**character, "character");
  if (!c) return c.Error();
  return Position{*l, *c};
}

Result<PositionRange> RangeValue(const Json& value) {
  const auto start = Member(value, "start");
  if (!start) return start.Error();
  const auto end = Member(value, "end");
  if (!end) return end.Error();
  const auto a = PositionValue(**start);
  if (!a) return a.Error();
  const auto b = PositionValue(**end);
  if (!b) return b.Error();
  return PositionRange{*a, *b};
}

Result<std::string> DocumentUri(const Json& params) {
  const auto td = Member(params, "textDocument");
  if (!td) return td.Error();
  // An error from here names 'uri' alone, without the textDocument around it.
  return StringMember(**td, "uri");
}

}  // namespace helpc::lsp
