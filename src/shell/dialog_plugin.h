#pragma once

#include <string>

#include "shell/builder.h"

namespace shell {

// Native open and save dialogs for the page. With RAMU_TEST_DIALOG_ANSWER set, no dialog is shown and every
// dialog answers that path at once (an empty value cancels): the desktop tests save and open through it.
Plugin dialog_plugin();

// A message box with one OK button above the window "main"; returns without waiting for the user.
void show_message_box(const std::string& title, const std::string& text);

}  // namespace shell
