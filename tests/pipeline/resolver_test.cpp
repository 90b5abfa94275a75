#include "resolver.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

using pipeline::json;

// A document with one parameter per entry of params.
json documentWith(const json& params) {
  json doc = {{"objects", json::array()}};
  for (auto it = params.begin(); it != params.end(); ++it) {
    doc["objects"].push_back({{"vid", it.key()}, {"type", "parameter"}, {"value", {{"value", it.value()}}}});
  }
  return doc;
}

TEST(Resolver, SolvesTheCasesSharedWithThePageSolver) {
  std::ifstream file(RAMU_EXPRESSION_CASES);
  const json table = json::parse(file);
  for (const json& row : table["cases"]) {
    SCOPED_TRACE(row["input"].get<std::string>());
    EXPECT_EQ(pipeline::resolveValue(documentWith(row["params"]), row["input"]), row["pipeline"]);
  }
}

struct ExpressionCase {
  json param;  // value of the parameter vidA
  std::string input;
  std::string expected;
};

TEST(Resolver, EvaluatesExpressionsLikeThePipelineDoes) {
  const ExpressionCase cases[] = {
      {10, "= {{vidA|2}}/3", "3.33333333333333"},
      {1234567.891, "= {{vidA|3}}", "1.23e+06"},
      {nullptr, "= {{vidA}}+1", "1"},
      {true, "= {{vidA}}*3", "3"},
      {json::object(), "= {{vidA}}+1", "{{vidA}}+1"},
      {"abc", "= {{vidA}}+1", "{{vidA}}+1"},
      {"= 1/0", "= {{vidA}}", "inf"},
      {10, "=\t\n  7", "7"},
      {10, "= 2*(3+4", "2*(3+4"},
      {10, "= 3 4", "3 4"},
      {10, "= 2*-3", "-6"},
      {10, "= -(2)", "-(2)"},
      {10, "= 1/0", "inf"},
      {10, "= 0/0", "nan"},
      {10, "= 1.2.3+1", "2.2"},
      {10, "= 1e999", "1e999"},
      {10, "= 5*1e15", "5*1e15"},
      {10, "= 5000000*1000000000", "5e+15"},
      {10, "= -0", "0"},
      {10, "= {{vidA}}{{vidA}}", "1010"},
      {10, "= {{{vidA}}", "{{{vidA}}"},
      {10, "= {{vidA|x}}", "1e+01"},
  };
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(pipeline::resolveValue(documentWith({{"vidA", c.param}}), c.input), c.expected);
  }
}

TEST(Resolver, ArithmeticErrorsNameThePosition) {
  const std::pair<std::string, std::string> cases[] = {
      {"2*(3+4", "missing ')' at pos 6"},
      {"- 2", "expected number at pos 0"},
      {"1+", "expected number at pos 2"},
      {"3 4", "unexpected trailing chars at pos 2"},
      {"", "expected number at pos 0"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(pipeline::evaluateArithmetic(text).error, error) << text;
  EXPECT_EQ(pipeline::evaluateArithmetic(" ( 1 + 2 ) * 3 ").value, 9);
}

TEST(Resolver, ParametersThatReachThemselvesStayUnresolved) {
  json doc = documentWith({{"vidA", "= {{vidB}}+1"}, {"vidB", "= {{vidA}}*2"}, {"vidC", "= {{vidC}}"}});
  EXPECT_EQ(pipeline::resolveValue(doc, "= {{vidC}}+1"), "{{vidC}}+1");
  EXPECT_EQ(pipeline::resolveValue(doc, "= {{vidA}}"), "{{vidA}}");
  pipeline::resolveDocumentExpressions(doc);
  EXPECT_TRUE(doc["objects"][2]["value"]["value"].is_string());
}

TEST(Resolver, RewritesEveryMemberOfEveryObjectButItsVid) {
  json doc = documentWith({{"vidA", 4}});
  doc["objects"].push_back({{"vid", "=1+1"},
                            {"type", "cube"},
                            {"size", {{"x", "= {{vidA}}*2"}, {"vid", "= 2+2"}}},
                            {"points", {"= 1+1", 3}}});
  doc["name"] = "= 1+1";
  pipeline::resolveDocumentExpressions(doc);
  const json& cube = doc["objects"][1];
  EXPECT_EQ(cube["vid"], "=1+1");
  EXPECT_EQ(cube["size"]["x"], "8");
  EXPECT_EQ(cube["size"]["vid"], "4");
  EXPECT_EQ(cube["points"], json({"2", 3}));
  EXPECT_EQ(doc["name"], "= 1+1");
}

TEST(Resolver, ALookupThatMeetsAMalformedObjectFails) {
  json doc = {{"objects", {42}}};
  EXPECT_THROW(pipeline::resolveValue(doc, "= {{vidA}}"), std::exception);
  doc = {{"objects", {{{"vid", 7}}}}};
  EXPECT_THROW(pipeline::resolveValue(doc, "= {{vidA}}"), std::exception);
}

TEST(Resolver, ReplacesDropdownTextsByTheirChosenOption) {
  const std::pair<std::string, std::string> cases[] = {
      {"|M6|*M8|M10", "M8"}, {"|M6|M8", "|M6|M8"}, {"|*", ""}, {"*M8", "*M8"}, {"|a*b|c", "|a*b|c"},
  };
  for (const auto& [text, expected] : cases) {
    json doc = {{"objects", {{{"thread", {{"size", text}}}, {"list", {text}}}}}};
    pipeline::resolveDropdownTexts(doc);
    EXPECT_EQ(doc["objects"][0]["thread"]["size"], expected) << text;
    EXPECT_EQ(doc["objects"][0]["list"][0], text) << "array items stay";
  }
}

TEST(Resolver, FormatsNumberTexts) {
  const std::pair<double, std::string> cases[] = {
      {25, "25"}, {-3, "-3"}, {-0.0, "0"}, {2.5, "2.5"}, {1e15, "1e+15"}, {999999999999999, "999999999999999"},
      {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(pipeline::formatNumberText(value), text);
}

}  // namespace
