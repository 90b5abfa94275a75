#pragma once
// Lenient readers for the values of an object: a number may arrive as a number, a boolean or a text, and
// anything unreadable takes the caller's default.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pipeline::read {

using json = nlohmann::json;

// o[key] when o is an object holding key, else null.
const json& member(const json& o, std::string_view key);

// The decimal number at the start of a text (after one optional "="); "inf", "nan" and hexadecimal
// forms are no numbers. Nothing readable, or a value beyond a double's range, gives no value.
bool decimalPrefix(std::string_view text, double& value);

double number(const json& v, double fallback);
// o[key] read as a number; one beyond bounds::kMagnitude in size is an error naming the key.
double number(const json& o, std::string_view key, double fallback);
double number(const json& o, std::string_view key, double fallback, double minimum);
int integer(const json& v, int fallback);
int integer(const json& o, std::string_view key, int fallback);
bool flag(const json& v, bool fallback);
bool flag(const json& o, std::string_view key, bool fallback);
std::string text(const json& o, std::string_view key, const std::string& fallback);
std::vector<std::string> vidList(const json& o, std::string_view key);

// A dimension of a primitive: the number of `size` itself (a bare number may serve as the dimension), and
// when that equals the default exactly, the number under key of `size`; never below 0.0001 mm.
double dimension(const json& size, std::string_view key, double fallback);

}  // namespace pipeline::read
