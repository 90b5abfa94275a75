#include "util/message.h"

namespace util {

// Inserted text is not searched again, so an argument containing "{}" stays literal. Surplus
// placeholders remain as they are and surplus arguments are dropped.
std::string fill(std::string_view message_template, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < message_template.size(); ++i) {
    if (next != args.end() && message_template.compare(i, 2, "{}") == 0) {
      out += *next++;
      ++i;
    } else {
      out += message_template[i];
    }
  }
  return out;
}

}  // namespace util
