#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "shell/invocation.h"
#include "shell/messages.h"

namespace shell {

// A missing or unacceptable argument; its text is the call's answer.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The member under key, or nullptr when it is missing (also when the arguments are no object).
const nlohmann::json* arg_member(const Invocation& call, const char* key);

// Each reads the member under key or throws ArgumentError naming the command and the key.
bool arg_bool(const Invocation& call, const char* key);
std::uint16_t arg_u16(const Invocation& call, const char* key);
std::uint64_t arg_u64(const Invocation& call, const char* key);
std::set<std::uint64_t> arg_u64_set(const Invocation& call, const char* key);  // a list of u64
std::int64_t arg_i64(const Invocation& call, const char* key);
std::string arg_text(const Invocation& call, const char* key);
// A text that names a file: one holding NUL is refused, since the system would cut the path there.
std::string arg_path(const Invocation& call, const char* key);

// The object under "options", or an empty object: options are optional and lenient.
const nlohmann::json& arg_options(const Invocation& call);
bool option_bool(const nlohmann::json& options, const char* key, bool fallback);
std::string option_text(const nlohmann::json& options, const char* key);

// The managed state of type T, injected rather than sent by the page.
template <typename T>
std::shared_ptr<Managed<T>> arg_state(const Invocation& call, const char* key) {
  auto state = call.app->states.find<T>();
  if (!state) throw ArgumentError(format(kStateNotManaged, key, call.command));
  return state;
}

}  // namespace shell
