#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace util {

// The template with each "{}" replaced by the next argument, in order.
std::string fill(std::string_view message_template, std::initializer_list<std::string_view> args);

}  // namespace util
