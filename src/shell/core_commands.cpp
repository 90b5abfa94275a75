/*
 * Builds the plug-ins for the shell's own commands: facts from the configuration, events sent to
 * windows, base directory paths, closing of resources and window controls. The commands are
 * run_now bodies that read what arguments they need through the arg_ functions, act through the
 * call's app handle and answer with a CommandResult. An unfit argument leaves the body as an
 * ArgumentError.
 */
#include "shell/core_commands.h"

#include <atomic>

#include "shell/args.h"
#include "shell/base_dirs.h"
#include "shell/resources.h"

namespace shell {
namespace {

// A Status holds the error text, so one with a value means failure.
CommandResult answer(const Status& status) { return status ? failure(*status) : success(); }

Plugin app_group() {
  Plugin group{"app", {}, {}, {}};
  group.commands["name"] = run_now([](const Invocation& c) { return success(c.app->config->product_name); });
  group.commands["version"] = run_now([](const Invocation& c) { return success(c.app->config->version); });
  group.commands["identifier"] = run_now([](const Invocation& c) { return success(c.app->config->identifier); });
  return group;
}

// A target is a window label, or an object holding one under "label".
std::string target_label(const Invocation& c) {
  // Both "main" and {"label":"main"} give main. A missing target, or an object without a text
  // label, ends in arg_text, which throws.
  const nlohmann::json* target = arg_member(c, "target");
  if (target && target->is_object()) {
    const auto label = target->find("label");
    if (label != target->end() && label->is_string()) return label->get<std::string>();
  }
  return arg_text(c, "target");
}

// The page keeps its own listeners; the host only counts the registrations.
Plugin event_group() {
  Plugin group{"event", {}, {}, {}};
  group.commands["listen"] = run_now([](const Invocation& c) {
    // One counter for all windows, so no two registrations of a run share an id; the first gets 1.
    static std::atomic<std::uint64_t> next_id{1};
    // Called only for its check: a registration without an event name is refused.
    arg_text(c, "event");
    return success(next_id++);
  });
  group.commands["unlisten"] = run_now([](const Invocation&) { return success(); });
  group.commands["emit"] = run_now([](const Invocation& c) {
    const std::string name = arg_text(c, "event");
    const nlohmann::json* payload = arg_member(c, "payload");
    // The calling window is among the receivers if it is listed. A failure to reach one window
    // neither stops the loop nor changes the answer, and a missing payload is sent as null.
    for (const std::string& label : c.app->windows.labels()) {
      c.app->windows.emit_to(label, name, payload ? Json(*payload) : Json());
    }
    return success();
  });
  group.commands["emit_to"] = run_now([](const Invocation& c) {
    const std::string label = target_label(c);
    const std::string name = arg_text(c, "event");
    const nlohmann::json* payload = arg_member(c, "payload");
    return answer(c.app->windows.emit_to(label, name, payload ? Json(*payload) : Json()));
  });
  return group;
}

Plugin path_group() {
  Plugin group{"path", {}, {}, {}};
  group.commands["resolve_directory"] = run_now([](const Invocation& c) {
    const std::string name = arg_text(c, "directory");
    const auto folder = base_directory(*c.app->config, name);
    return folder ? success(*folder) : failure(format(kUnknownDirectory, name));
  });
  return group;
}

Plugin resources_group() {
  Plugin group{"resources", {}, {}, {}};
  group.commands["close"] = run_now([](const Invocation& c) {
    const std::uint64_t rid = arg_u64(c, "rid");
    Locked<ResourceTable> resources(arg_state<ResourceTable>(c, "resources"));
    // erase returns how many entries it removed, so a rid without an entry, such as one already
    // closed, is answered as not found.
    return resources->entries.erase(rid) ? success() : failure(format(kResourceNotFound, std::to_string(rid)));
  });
  return group;
}

using WindowAction = Status (*)(const WindowOps&, const std::string&);

// The lambda reads WindowOps only when the command runs, so the groups can be built before the
// window operations are filled in. The actions capture nothing, which lets them convert to plain
// function pointers.
CommandStart window_action(WindowAction action) {
  return run_now([action](const Invocation& c) { return answer(action(c.app->windows, c.window)); });
}

CommandStart window_query(std::optional<bool> (*query)(const WindowOps&, const std::string&)) {
  return run_now([query](const Invocation& c) {
    // A query that yields nothing becomes an error answer, so the page can tell it from false.
    const auto value = query(c.app->windows, c.window);
    return value ? success(*value) : failure(format(kWindowNotFound, c.window));
  });
}

// Window controls act on the calling window.
Plugin window_group() {
  Plugin group{"window", {}, {}, {}};
  group.commands["close"] = window_action([](const WindowOps& w, const std::string& l) { return w.close(l); });
  group.commands["minimize"] = window_action([](const WindowOps& w, const std::string& l) { return w.minimize(l); });
  group.commands["toggle_maximize"] =
      window_action([](const WindowOps& w, const std::string& l) { return w.toggle_maximize(l); });
  // Copies the entry as it is now, so it must follow the assignment above; before it, the lookup
  // would create and copy an empty function.
  group.commands["internal_toggle_maximize"] = group.commands["toggle_maximize"];
  group.commands["start_dragging"] =
      window_action([](const WindowOps& w, const std::string& l) { return w.start_dragging(l); });
  group.commands["is_fullscreen"] =
      window_query([](const WindowOps& w, const std::string& l) { return w.is_fullscreen(l); });
  group.commands["is_maximized"] =
      window_query([](const WindowOps& w, const std::string& l) { return w.is_maximized(l); });
  group.commands["set_fullscreen"] = run_now([](const Invocation& c) {
    // The wanted state is required: a call without it is refused, not taken as a toggle.
    const bool value = arg_bool(c, "value");
    return answer(c.app->windows.set_fullscreen(c.window, value));
  });
  return group;
}

}  // namespace

// The group names are the first part of the page's keys, as in plugin:window|close. None of these
// groups has a setup or a second-start hook.
std::vector<Plugin> core_command_groups() {
  return {app_group(), event_group(), path_group(), resources_group(), window_group()};
}

}  // namespace shell
