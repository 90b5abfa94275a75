/*
 * Checks how pipeline::resolveValue and its companions turn "= ..." texts with {{vid}} references
 * into result texts. Small JSON documents, mostly from documentWith, are either asked for one
 * value, which leaves them as they are, or rewritten in place by resolveDocumentExpressions or
 * resolveDropdownTexts. Results are compared as JSON, so the string "8" and the number 8 differ.
 * The arithmetic evaluator and the number formatter are also tested directly.
 */
#include "resolver.h"

#include <fstream>

#include <gtest/gtest.h>

namespace {

using pipeline::json;

// A document with one parameter per entry of params.
json documentWith(const json& params) {
  json doc = {{"objects", json::array()}};
  // An empty {} arrives as a null json, whose begin equals its end, so the object list stays
  // empty.
  for (auto it = params.begin(); it != params.end(); ++it) {
    doc["objects"].push_back({{"vid", it.key()}, {"type", "parameter"}, {"value", {{"value", it.value()}}}});
  }
  return doc;
}

TEST(Resolver, SolvesTheCasesSharedWithThePageSolver) {
  std::ifstream file(RAMU_EXPRESSION_CASES);
  // Parsing throws if the file cannot be opened, so a wrong path fails the test instead of passing
  // with no rows.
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
  // Null counts as 0 and true as 1. When the substituted text is not valid arithmetic, it comes
  // back as text without its "= ": exponents are not read, so 1234567.891 at 3 digits stays
  // "1.23e+06". Substitution is textual, so two references to 10 side by side give "1010". A minus
  // is accepted before a number, as in 2*-3, but not before a parenthesis.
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
      {10, "= {{x}y{{vidA}}", "{{x}y10"},
      {10, "= {{}}{{vidA}}", "{{}}10"},
      {10, "= {{vidA}}}", "10}"},
      {10, "= {{ {{vidA}}", "{{ {{vidA}}"},
      {10, "= {{vidA|x}}", "1e+01"},
  };
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(pipeline::resolveValue(documentWith({{"vidA", c.param}}), c.input), c.expected);
  }
}

TEST(Resolver, ArithmeticErrorsNameThePosition) {
  // Positions count from 0 and may equal the length: "2*(3+4" has seven characters... the last at
  // 5, so the missing parenthesis is reported at 6.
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
  // Index 2 is vidC, which refers to itself.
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
  // Only the object's own vid is exempt; the vid nested in size is an ordinary member and becomes
  // "4". The name outside objects is left alone.
  EXPECT_EQ(cube["vid"], "=1+1");
  EXPECT_EQ(cube["size"]["x"], "8");
  EXPECT_EQ(cube["size"]["vid"], "4");
  EXPECT_EQ(cube["points"], json({"2", 3}));
  EXPECT_EQ(doc["name"], "= 1+1");
}

TEST(Resolver, ALookupThatMeetsAMalformedObjectFails) {
  json doc = {{"objects", {42}}};
  EXPECT_THROW(pipeline::resolveValue(doc, "= {{vidA}}"), std::exception);
  // Here the entry is an object, but its vid is a number instead of a string.
  doc = {{"objects", {{{"vid", 7}}}}};
  EXPECT_THROW(pipeline::resolveValue(doc, "= {{vidA}}"), std::exception);
}

TEST(Resolver, DigitCountsAreTakenBetween0And100) {
  const json doc = documentWith({{"vidA", "= 1/3"}});
  // A trailing letter keeps the substituted text as it is.
  const auto text = [&](const std::string& digits) {
    return pipeline::resolveValue(doc, "= {{vidA|" + digits + "}}x").get<std::string>();
  };
  EXPECT_EQ(text("2147483647"), text("100"));
  EXPECT_EQ(text("1000000000"), text("100"));
  // Negative counts are raised to 0, and 0 still shows one significant digit, hence 0.3 for 1/3.
  EXPECT_EQ(text("-2147483648"), "0.3x");
  EXPECT_EQ(text("0"), "0.3x");
  EXPECT_EQ(text("3"), "0.333x");
}

TEST(Resolver, BoundsTheNestingOfParenthesesAndOfParameters) {
  const auto parenthesised = [](int levels) { return std::string(levels, '(') + "1" + std::string(levels, ')'); };
  EXPECT_EQ(pipeline::evaluateArithmetic(parenthesised(256)).value, 1);
  EXPECT_THROW(pipeline::evaluateArithmetic(parenthesised(257)), std::length_error);

  // p(i) = p(i-1) + 1 down to p0 = 0: reading p255 opens 256 parameters, p256 one more.
  json chain = documentWith({{"p0", 0}});
  for (int i = 1; i <= 256; ++i) {
    chain["objects"].push_back({{"vid", "p" + std::to_string(i)}, {"type", "parameter"},
                                {"value", {{"value", "= {{p" + std::to_string(i - 1) + "}}+1"}}}});
  }
  // Each level adds 1 to p0 = 0, so p255 gives 255 at exactly the permitted depth.
  EXPECT_EQ(pipeline::resolveValue(chain, "= {{p255}}"), "255");
  EXPECT_THROW(pipeline::resolveValue(chain, "= {{p256}}"), std::runtime_error);

  json doc = documentWith({});
  doc["objects"].push_back({{"vid", "a"}, {"size", {{"x", "= " + parenthesised(300)}}}});
  // The evaluator alone throws std::length_error, which is not a std::runtime_error. Rewriting a
  // document must therefore convert it, adding the object's vid and the top-level member, here
  // size rather than x.
  try {
    pipeline::resolveDocumentExpressions(doc);
    ADD_FAILURE() << "no failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "object \"a\", size: parentheses nested deeper than 256 levels");
  }
}

TEST(Resolver, SolvesEachParameterOnceWhereverItIsListed) {
  // p(i) = p(i-1) + p(i-1), listed from p40 down: read twice per level, 2^40 readings unless kept.
  json doc = {{"objects", json::array()}};
  for (int i = 40; i >= 1; --i) {
    const std::string below = "{{p" + std::to_string(i - 1) + "}}";
    doc["objects"].push_back({{"vid", "p" + std::to_string(i)}, {"type", "parameter"}, {"value", {{"value", "= " + below + "+" + below}}}});
  }
  doc["objects"].push_back({{"vid", "p0"}, {"type", "parameter"}, {"value", {{"value", 1}}}});
  // Copied before the rewrite, which would replace the expressions by their results.
  json cyclic = doc;
  pipeline::resolveDocumentExpressions(doc);
  // Index i holds p(40-i), so index 0 is p40 = 2^40 and index 39 is p1 = 2. The 13 digits of 2^40
  // fit without an exponent.
  EXPECT_EQ(doc["objects"][0]["value"]["value"], "1099511627776");
  EXPECT_EQ(doc["objects"][39]["value"]["value"], "2");

  // p0 reading p40 closes a cycle: numbers read inside it cannot be kept, and the readings are bounded.
  cyclic["objects"][40]["value"]["value"] = "= {{p40}}";
  EXPECT_THROW(pipeline::resolveDocumentExpressions(cyclic), std::runtime_error);
}

TEST(Resolver, ACycleReadsTheSameWhetherOrNotNumbersAreKept) {
  // p reads q and q reads p: what each resolves to depends on where the reading started, and a parameter
  // rewritten in place is read as its text afterwards.
  const std::pair<std::vector<std::string>, std::vector<std::string>> orders[] = {
      {{"p", "q", "x"}, {"55", "55", "55"}},
      {{"q", "p", "x"}, {"5", "55", "5"}},
  };
  const json values = {{"p", "= 5{{q}}"}, {"q", "= {{p}}"}, {"x", "= {{q}}"}};
  // In the second order q is rewritten to "5" first, so p, "= 5{{q}}", becomes "55" and x, reading
  // q, "5". In the first, p is already "55" when q reads it, and x follows q.
  for (const auto& [order, expected] : orders) {
    json doc = {{"objects", json::array()}};
    // Every vid in an order needs an entry in values, because operator[] on a const json must not
    // be given a missing key.
    for (const std::string& vid : order) doc["objects"].push_back({{"vid", vid}, {"type", "parameter"}, {"value", {{"value", values[vid]}}}});
    pipeline::resolveDocumentExpressions(doc);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(doc["objects"][i]["value"]["value"], expected[i]) << order[0] << i;
  }
}

TEST(Resolver, ReplacesDropdownTextsByTheirChosenOption) {
  // An option is chosen only if the star directly follows a bar, and the text must start with a
  // bar. "|*" chooses an empty option, while "|a*b|c" has its star inside an option and stays
  // whole.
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
  // Fifteen significant digits are kept: 999999999999999 just fits, 1e15 needs sixteen and
  // switches to an exponent. Negative zero loses its sign.
  const std::pair<double, std::string> cases[] = {
      {25, "25"}, {-3, "-3"}, {-0.0, "0"}, {2.5, "2.5"}, {1e15, "1e+15"}, {999999999999999, "999999999999999"},
      {1.0 / 3, "0.333333333333333"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(pipeline::formatNumberText(value), text);
}

}  // namespace
