#include "lib/run.h"

#include <exception>
#include <iostream>
#include <optional>

#include "bundle/app_context.h"
#include "shell/shell.h"
#include "util/stack_thread.h"

namespace host {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr int kStartFailure = 101;

}  // namespace

int run(int argc, char** argv) {
  std::optional<bundle::AppContext> context;
  std::string failure;
  const auto thread_error = util::run_on_stack_thread(kContextThreadStack, "ctx-generation", [&] {
    try {
      context = bundle::build_app_context(bundle::embedded_asset_table());
    } catch (const std::exception& e) {
      failure = e.what();
    }
  });
  if (thread_error) {
    std::cerr << "unable to create thread with 8MiB stack: " << *thread_error << '\n';
    return kStartFailure;
  }
  if (!context) {
    std::cerr << failure << "\nthe generated application context failed during its creation\n";
    return kStartFailure;
  }
  return shell::run_application(*context, argc, argv);
}

}  // namespace host
