#pragma once
// Rewrites a parsed document before it is built: expression texts ("=" ...) become number texts, and
// dropdown texts ("|a|*b|c") become their chosen option.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pipeline {

using json = nlohmann::json;

// Integers below 1e15 plainly, anything else with 15 significant digits ("inf", "nan" included).
std::string formatNumberText(double value);

struct Arithmetic {
  std::optional<double> value;
  std::string error;  // set when value is not
};

// + - * / and parentheses over decimal numbers; a sign binds only to the number right behind it.
// Parentheses nested deeper than bounds::kNesting throw std::length_error.
Arithmetic evaluateArithmetic(std::string_view text);

// The value with every expression text inside it evaluated against the document's parameters.
json resolveValue(const json& document, const json& value);

// Every member of every object except "vid", in place; a document without an `objects` array is left.
// A failure names the object whose member failed.
void resolveDocumentExpressions(json& document);

void resolveDropdownTexts(json& value);

}  // namespace pipeline
