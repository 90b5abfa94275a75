/*
 * Checks values against the limits in the header and throws an error that says which field or
 * object went past them. Some checks take plain numbers and return them, so they can stand inside
 * an expression; others walk a JSON document or inspect a built solid. Only the triangle check
 * throws a type of its own, which carries the count.
 */
#include "bounds.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pipeline::bounds {
namespace {

[[noreturn]] void tooLarge(const std::string& field, long long value, int maximum) {
  throw std::runtime_error(field + ": " + std::to_string(value) + " is more than " + std::to_string(maximum));
}

// Levels of records and lists in a value (0 for a number or a text), counted without recursion and only
// up to one past the limit.
int levels(const nlohmann::json& value, int limit) {
  int deepest = 0;
  // The stack of open values lives on the heap, so a deeply nested document cannot exhaust the
  // call stack here. [[1]] gives 2, and an empty list still counts as 1.
  std::vector<std::pair<const nlohmann::json*, int>> open{{&value, 0}};
  while (!open.empty()) {
    const auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    if (deepest > limit) break;
    for (const nlohmann::json& item : *v) open.push_back({&item, depth + 1});
  }
  return deepest;
}

[[noreturn]] void tooDeep(const std::string& what) {
  throw std::runtime_error(what + " is nested deeper than " + std::to_string(kNesting) + " levels");
}

}  // namespace

void checkNesting(const nlohmann::json& document) {
  // A document within the limit needs only this one pass; the rest runs to find a name for the
  // error.
  if (levels(document, kNesting) <= kNesting) return;
  if (!document.is_object()) tooDeep("the document");
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it.key() == "objects" && it->is_array()) {
      for (const nlohmann::json& object : *it) {
        // An object sits below the document and its list, two levels that are taken off: 256 - 2 =
        // 254. Other members lie one level down and may have 255.
        if (levels(object, kNesting - 2) <= kNesting - 2) continue;
        const auto vid = object.is_object() ? object.find("vid") : object.end();
        tooDeep(vid != object.end() && vid->is_string() ? "object \"" + vid->get<std::string>() + "\"" : "an object");
      }
    }
    if (levels(*it, kNesting - 1) > kNesting - 1) tooDeep("document member \"" + it.key() + "\"");
  }
  tooDeep("the document");
}

double withinMagnitude(double value, const std::string& field) {
  // isfinite turns away NaN and infinities before the size is compared.
  if (std::isfinite(value) && std::fabs(value) <= kMagnitude) return value;
  std::ostringstream message;
  message << field << ": " << value << " is beyond " << kMagnitude << " in size";
  throw std::runtime_error(message.str());
}

void boundedTriangles(double count, const std::string& what) {
  // count is a double, so an estimate beyond the integer range can still be compared and reported.
  if (count <= static_cast<double>(kTriangles)) return;
  std::ostringstream message;
  // Fixed notation without decimals prints 5000000 rather than 5e+06.
  message.precision(0);
  message << std::fixed << what << " makes " << count << " triangles, more than " << kTriangles;
  throw TooManyTriangles(message.str(), count);
}

void checkBuilt(const kernel::Solid& solid) {
  if (solid.isEmpty()) return;
  boundedTriangles(static_cast<double>(solid.numTri()), "the result");
  const kernel::Box3 box = solid.bounds();
  const double extent = std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z),
                                  std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z)});
  // Written as a negation so that a NaN extent also reaches withinMagnitude, which throws for it.
  if (!(extent <= kMagnitude)) withinMagnitude(extent, "a coordinate after moves, turns and stretches");
}

int bounded(int value, int maximum, const std::string& field) {
  // Only the upper side is checked; zero and negative values pass through.
  if (value > maximum) tooLarge(field, value, maximum);
  return value;
}

void boundedText(const std::string& text, const std::string& field) {
  // Every byte that does not continue a character starts one.
  const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx: "é" is C3 A9, and only C3 is counted.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  if (characters > kTextCharacters) tooLarge(field, characters, kTextCharacters);
}

int boundedProduct(int a, int b, int maximum, const std::string& fields) {
  // Multiplied in 64 bits, as 100000 * 100000 would overflow an int.
  const long long product = static_cast<long long>(a) * b;
  if (a > 0 && b > 0 && product > maximum) tooLarge(fields, product, maximum);
  // A factor of zero or less gives 0, so two negative counts do not become a positive product.
  // Anything else is at most maximum here and fits an int.
  return static_cast<int>(a > 0 && b > 0 ? product : 0);
}

}  // namespace pipeline::bounds
