/*
 * Reads the arguments of a page's call out of its JSON and checks their types. The typed arg_
 * readers fetch their member through required and throw ArgumentError when it is missing or unfit,
 * while arg_options and the option_ readers fall back to a default. Nothing is converted between
 * JSON types, so the text "5" does not pass as a number.
 */
#include "shell/args.h"

#include <limits>

namespace shell {
namespace {

// The replace handler keeps dump from throwing on invalid UTF-8. A dump of 50 bytes is cut to its
// first 37 plus three dots, 40 in all; one of exactly 40 stays whole.
std::string describe(const nlohmann::json& value) {
  if (value.is_null()) return "null";
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return std::string(value.type_name()) + " " + text;
}

// The reference leads into the call's own arguments and must not outlive them. A member that is
// JSON null counts as present and is refused later, by the reader's type check.
const nlohmann::json& required(const Invocation& call, const char* key) {
  const nlohmann::json* value = arg_member(call, key);
  if (!value) throw ArgumentError(format(kMissingKey, call.command, key));
  return *value;
}

[[noreturn]] void wrong_type(const Invocation& call, const char* key, const char* expected,
                             const nlohmann::json& found) {
  throw ArgumentError(format(kWrongType, key, call.command, expected, describe(found)));
}

// Integers only: a number written with a fraction or an exponent is parsed as a float and refused.
std::uint64_t unsigned_integer(const Invocation& call, const char* key, const char* type, std::uint64_t max) {
  const nlohmann::json& value = required(call, key);
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > max) throw ArgumentError(format(kOutOfRange, key, call.command, std::to_string(number), type));
    return number;
  }
  // The parser stores integers from zero up as unsigned, so a parsed number that gets here is
  // negative: -1 is answered as out of range, not as a wrong type.
  if (value.is_number_integer()) {
    throw ArgumentError(format(kOutOfRange, key, call.command, std::to_string(value.get<std::int64_t>()), type));
  }
  wrong_type(call, key, type, value);
}

}  // namespace

const nlohmann::json* arg_member(const Invocation& call, const char* key) {
  if (!call.args.is_object()) return nullptr;
  const auto it = call.args.find(key);
  return it == call.args.end() ? nullptr : &*it;
}

bool arg_bool(const Invocation& call, const char* key) {
  const nlohmann::json& value = required(call, key);
  if (!value.is_boolean()) wrong_type(call, key, "a boolean", value);
  return value.get<bool>();
}

std::uint16_t arg_u16(const Invocation& call, const char* key) {
  // The cast loses nothing, since 65536 and above were refused before it.
  return static_cast<std::uint16_t>(unsigned_integer(call, key, "u16", std::numeric_limits<std::uint16_t>::max()));
}

std::uint64_t arg_u64(const Invocation& call, const char* key) {
  return unsigned_integer(call, key, "u64", std::numeric_limits<std::uint64_t>::max());
}

std::set<std::uint64_t> arg_u64_set(const Invocation& call, const char* key) {
  const nlohmann::json& value = required(call, key);
  if (!value.is_array()) wrong_type(call, key, "a list of u64", value);
  // Duplicates collapse: [3,1,3] gives 1 and 3. One unfit item refuses the whole list.
  std::set<std::uint64_t> numbers;
  for (const nlohmann::json& item : value) {
    if (!item.is_number_unsigned()) wrong_type(call, key, "a list of u64", value);
    numbers.insert(item.get<std::uint64_t>());
  }
  return numbers;
}

std::int64_t arg_i64(const Invocation& call, const char* key) {
  const nlohmann::json& value = required(call, key);
  // is_number_integer is also true for unsigned values, hence the second test; what passes both is
  // already an i64.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // Checked before the cast, which would turn 9223372036854775808 into a negative number.
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw ArgumentError(format(kOutOfRange, key, call.command, std::to_string(number), "i64"));
    }
    return static_cast<std::int64_t>(number);
  }
  wrong_type(call, key, "i64", value);
}

std::string arg_text(const Invocation& call, const char* key) {
  const nlohmann::json& value = required(call, key);
  if (!value.is_string()) wrong_type(call, key, "a string", value);
  return value.get<std::string>();
}

const nlohmann::json& arg_options(const Invocation& call) {
  // Static, so that the reference returned for missing options stays valid after the call.
  static const nlohmann::json none = nlohmann::json::object();
  const nlohmann::json* options = arg_member(call, "options");
  return options && options->is_object() ? *options : none;
}

bool option_bool(const nlohmann::json& options, const char* key, bool fallback) {
  const auto it = options.find(key);
  return it != options.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::string option_text(const nlohmann::json& options, const char* key) {
  const auto it = options.find(key);
  return it != options.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string arg_path(const Invocation& call, const char* key) {
  std::string path = arg_text(call, key);
  if (path.find('\0') != std::string::npos) throw ArgumentError(format(kNulInPath, key, call.command));
  return path;
}

}  // namespace shell
