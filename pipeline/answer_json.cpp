#include "answer_json.h"

#include <string>

#include "payload_json.h"

namespace pipeline {
namespace {

using json = nlohmann::json;

// Nothing in it that dump() escapes: printable ASCII but the quote and the backslash.
bool isPlain(const std::string& text) {
  bool plain = true;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    plain &= (byte >= 0x20) & (byte < 0x80) & (byte != '"') & (byte != '\\');
  }
  return plain;
}

}  // namespace

// Objects member by member; arrays (the rings of a cross section, numbers by the million) in one dump.
void writeAnswer(std::ostream& out, const json& value) {
  if (value.is_object()) {
    out << '{';
    bool first = true;
    for (const auto& member : value.items()) {
      if (!first) out << ',';
      first = false;
      out << json(member.key()).dump() << ':';
      writeAnswer(out, member.value());
    }
    out << '}';
  } else if (value.is_string() && value.get_ref<const std::string&>().size() >= kLongJsonString &&
             isPlain(value.get_ref<const std::string&>())) {
    out << '"' << value.get_ref<const std::string&>() << '"';
  } else {
    out << value.dump();
  }
}

}  // namespace pipeline
