/*
 * Carries command calls from a page's script into the shell and the answers back. on_message wraps
 * WebKit's reply object in a Reply and passes the text to receive_call, which checks the call's
 * shape, the key, the window and the grant, in that order, before a command is looked up: names
 * starting with "plugin:" go to run_plugin_command, others to the application's invoke handler. A
 * command may answer from another thread, so the Reply posts an Answer to the main context, where
 * send_answer hands it to WebKit.
 */
#include <exception>
#include <iostream>
#include <memory>

#include "shell/access.h"
#include "shell/messages.h"
#include "shell/running.h"
#include "shell/scheme.h"

namespace shell {
namespace {

constexpr const char* kChannel = "ramuHost";

// Owns one reference on reply and one on context, both taken in reply_to and given back by
// send_answer.
struct Answer {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool ok;
  std::string text;
};

// WebKit takes replies on the main thread only.
gboolean send_answer(gpointer data) {
  const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
  if (answer->ok) {
    JSCValue* value = jsc_value_new_string(answer->context, answer->text.c_str());
    webkit_script_message_reply_return_value(answer->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(answer->reply, answer->text.c_str());
  }
  webkit_script_message_reply_unref(answer->reply);
  g_object_unref(answer->context);
  return G_SOURCE_REMOVE;
}

// The channel carries text only: an answer of bytes comes over the byte calls of the app scheme.
Reply reply_to(WebKitScriptMessageReply* reply, JSCValue* message) {
  webkit_script_message_reply_ref(reply);
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  // A Reply runs its sink exactly once, at the latest when its last copy goes, so the two
  // references taken above are released once and not leaked.
  return Reply([reply, context](bool ok, const std::string& text, const Bytes& bytes) {
    auto* answer = bytes ? new Answer{reply, context, false, kBytesOverMessages} : new Answer{reply, context, ok, text};
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, send_answer, answer, nullptr);
  });
}

const Plugin* group_named(const std::string& name) {
  for (const Plugin& group : running().command_groups) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

void run_plugin_command(Invocation call, std::vector<bundle::Scope> scopes) {
  const std::size_t bar = call.command.find('|');
  // 7 is the length of "plugin:". For "plugin:fs|read" bar is 9, so area is the 2 characters "fs"
  // and name is "read"; without a bar, area is the whole rest and name stays empty.
  const std::string area = call.command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
  const Plugin* group = group_named(area);
  if (!group) return call.reply.reject(format(kPluginNotFound, area));
  const std::string name = bar == std::string::npos ? std::string() : call.command.substr(bar + 1);
  const auto command = group->commands.find(name);
  if (command == group->commands.end()) return call.reply.reject(format(kCommandNotFound, name));
  call.scopes = std::move(scopes);
  command->second(std::move(call));
}

}  // namespace

void receive_call(const std::string& label, const std::string& text, const Reply& reply, Bytes data) {
  Running& app = running();
  // With exceptions turned off, text that is not JSON gives a discarded value, which is no object
  // and so ends in the malformed branch.
  const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
  const auto cmd = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || cmd == message.end() || !cmd->is_string()) {
    std::cerr << format(kMalformedCall, text.substr(0, 200)) << '\n';
    // Nothing is settled here: the Reply rejects with kReplyDropped once its last copy is gone.
    return;
  }
  const auto key = message.find("key");
  if (key == message.end() || !key->is_string() || key->get<std::string>() != app.invoke_key) {
    std::cerr << format(kWrongInvokeKey, cmd->get<std::string>()) << '\n';
    return;
  }
  const auto window = app.windows.find(label);
  if (window == app.windows.end()) return;
  const char* uri = webkit_web_view_get_uri(window->second.view);
  const CallSite site{label, label, is_local_page(uri), uri ? uri : ""};
  Admission admission = admit(app.context->grant, cmd->get<std::string>(), site);
  if (!admission.admitted) return reply.reject(admission.refusal);

  const auto args = message.find("args");
  Invocation call{app.builder.app, cmd->get<std::string>(), args == message.end() ? nullptr : *args, label, {}, reply,
                  std::move(data)};
  if (call.command.rfind("plugin:", 0) == 0) return run_plugin_command(std::move(call), std::move(admission.scopes));
  const auto& handler = app.builder.hooks.invoke;
  // A false result means the handler did not take the command. Had it settled the call already,
  // this reject would be ignored.
  if (!handler || !handler(call)) reply.reject(format(kCommandNotFound, call.command));
}

namespace {

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* webkit_reply,
                    gpointer data) {
  const Reply reply = reply_to(webkit_reply, message);
  // Leaving here destroys the only Reply, which rejects the page's promise with kReplyDropped.
  if (!jsc_value_is_string(message)) return TRUE;
  char* text = jsc_value_to_string(message);
  // Whatever a command throws is its answer: nothing a page sends may end the program.
  try {
    receive_call(*static_cast<const std::string*>(data), text, reply, nullptr);
  } catch (const std::exception& e) {
    reply.reject(e.what());
  }
  g_free(text);
  return TRUE;
}

}  // namespace

void connect_host_channel(WebKitUserContentManager* content, const std::string& label) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
  // The signal connection owns this copy of the label and deletes it with its closure, so
  // on_message can read it for as long as it is connected.
  g_signal_connect_data(content, (std::string("script-message-with-reply-received::") + kChannel).c_str(),
                        G_CALLBACK(on_message), new std::string(label),
                        [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
}

}  // namespace shell
