/*
 * Checks how a command's arguments are read out of JSON: required values of a given type, state
 * looked up by its type, and options that are read leniently. The calls are built by invocation
 * over a fake app. The strict readers throw shell::ArgumentError when a value does not fit, and
 * the tests compare its message word for word, so new wording in the decoder has to be repeated
 * here.
 */
#include "shell/args.h"

#include <gtest/gtest.h>

#include <functional>

#include "fake_app.h"

namespace {

struct DecodeCase {
  const char* type;
  const char* args;      // JSON text of the arguments
  const char* expected;  // the decoded value as JSON text, or the error text
};

// Decodes key "k" of command "cmd" as type and answers the value as JSON text or the error text.
std::string decode(const char* type, const char* args) {
  const auto app = fake_app(std::make_shared<FakeWindows>());
  const shell::Invocation call = invocation(app, "cmd", nlohmann::json::parse(args), std::make_shared<Settled>());
  const std::map<std::string, std::function<nlohmann::json()>> decoders = {
      {"bool", [&] { return nlohmann::json(shell::arg_bool(call, "k")); }},
      {"u16", [&] { return nlohmann::json(shell::arg_u16(call, "k")); }},
      {"u64", [&] { return nlohmann::json(shell::arg_u64(call, "k")); }},
      {"i64", [&] { return nlohmann::json(shell::arg_i64(call, "k")); }},
      {"text", [&] { return nlohmann::json(shell::arg_text(call, "k")); }},
  };
  try {
    // dump writes a text with its quotes, so a decoded string looks different from an error
    // message. A type name that is not in the table makes at throw std::out_of_range, which the
    // catch below does not take, so a mistyped row fails the test.
    return decoders.at(type)().dump();
  } catch (const shell::ArgumentError& e) {
    return e.what();
  }
}

TEST(ArgumentDecoding, AcceptsExactlyTheValuesOfEachType) {
  // The limits are tried from both sides: u16 takes 65535 and refuses 65536. A whole number out of
  // range is an invalid value, while 8.0 and 1e3 are an invalid type, because the JSON parser
  // holds them as floating point. It does the same with 18446744073709551616, one more than 64
  // bits hold, so that message is about the type as well. Keys are compared with their case, and
  // arguments that are an array or null count as a missing key.
  const DecodeCase cases[] = {
      {"bool", R"({"k":true})", "true"},
      {"bool", R"({"k":false,"other":1})", "false"},
      {"bool", R"({"k":null})", "invalid type for key k of command cmd: expected a boolean, found null"},
      {"bool", R"({"k":"true"})", "invalid type for key k of command cmd: expected a boolean, found string \"true\""},
      {"bool", R"({"k":1})", "invalid type for key k of command cmd: expected a boolean, found number 1"},
      {"u16", R"({"k":0})", "0"},
      {"u16", R"({"k":65535})", "65535"},
      {"u16", R"({"k":65536})", "invalid value for key k of command cmd: 65536 is out of range for u16"},
      {"u16", R"({"k":-1})", "invalid value for key k of command cmd: -1 is out of range for u16"},
      {"u16", R"({"k":8.0})", "invalid type for key k of command cmd: expected u16, found number 8.0"},
      {"u16", R"({"k":"8"})", "invalid type for key k of command cmd: expected u16, found string \"8\""},
      {"u64", R"({"k":18446744073709551615})", "18446744073709551615"},
      {"u64", R"({"k":600000})", "600000"},
      {"u64", R"({"k":1.5})", "invalid type for key k of command cmd: expected u64, found number 1.5"},
      {"u64", R"({"k":1e3})", "invalid type for key k of command cmd: expected u64, found number 1000.0"},
      {"u64", R"({"k":-1})", "invalid value for key k of command cmd: -1 is out of range for u64"},
      {"u64", R"({"k":18446744073709551616})",
       "invalid type for key k of command cmd: expected u64, found number 1.8446744073709552e+19"},
      {"i64", R"({"k":-5})", "-5"},
      {"i64", R"({"k":9223372036854775808})",
       "invalid value for key k of command cmd: 9223372036854775808 is out of range for i64"},
      {"text", R"({"k":"a b"})", "\"a b\""},
      {"text", R"({"k":""})", "\"\""},
      {"text", R"({"k":5})", "invalid type for key k of command cmd: expected a string, found number 5"},
      {"text", R"({"K":"a"})", "command cmd missing required key k"},
      {"text", R"({})", "command cmd missing required key k"},
      {"text", R"([])", "command cmd missing required key k"},
      {"text", R"(null)", "command cmd missing required key k"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(decode(c.type, c.args), c.expected) << c.type << " " << c.args;
}

TEST(ArgumentDecoding, AnInjectedStateMustBeManaged) {
  // A type of this test's own, so no other code can have put one under management already.
  struct Unmanaged {};
  const auto app = fake_app(std::make_shared<FakeWindows>());
  const shell::Invocation call = invocation(app, "cmd", nlohmann::json::object(), std::make_shared<Settled>());
  EXPECT_THROW(
      {
        try {
          shell::arg_state<Unmanaged>(call, "state");
        } catch (const shell::ArgumentError& e) {
          EXPECT_STREQ(e.what(), "state not managed for key state of command cmd");
          // Thrown again so that EXPECT_THROW sees it; the inner catch is there to compare the
          // message, which EXPECT_THROW does not do.
          throw;
        }
      },
      shell::ArgumentError);
  // The arguments stay empty, yet the lookup now succeeds: the state is found by its type, and the
  // key serves the message.
  app->states.manage(Unmanaged{});
  EXPECT_NE(shell::arg_state<Unmanaged>(call, "state"), nullptr);
}

TEST(ArgumentDecoding, OptionsAreLenient) {
  const auto app = fake_app(std::make_shared<FakeWindows>());
  const auto args = nlohmann::json::parse(R"({"options":{"append":true,"create":"yes","title":"T"}})");
  const shell::Invocation call = invocation(app, "cmd", args, std::make_shared<Settled>());
  const nlohmann::json& options = shell::arg_options(call);
  EXPECT_TRUE(shell::option_bool(options, "append", false));
  EXPECT_TRUE(shell::option_bool(options, "create", true));  // not a boolean: the fallback
  EXPECT_FALSE(shell::option_bool(options, "missing", false));
  EXPECT_EQ(shell::option_text(options, "title"), "T");
  const shell::Invocation bare =
      invocation(app, "cmd", nlohmann::json::parse(R"({"options":3})"), std::make_shared<Settled>());
  // Options of the wrong kind count as none. The json number 3 is itself not empty(), so this
  // holds only if an empty value takes its place.
  EXPECT_TRUE(shell::arg_options(bare).empty());
}

}  // namespace
