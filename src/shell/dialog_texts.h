#pragma once

#include <string>

namespace shell {

// The title and buttons of a file dialog in GTK's own words, as GTK labels its stock buttons: in the page's
// language ("fr-fr" or "fr") from GTK's catalogue of that language, in the session's language when none is
// given, in GTK's English where GTK has no catalogue of the language.
struct DialogTexts {
  std::string title;
  std::string cancel;  // with GTK's mnemonic
  std::string accept;  // with GTK's mnemonic
};

DialogTexts dialog_texts(const std::string& language, bool save);

// A button's label without its mnemonic, as a title: "Ö_ffnen" -> "Öffnen", "開く(_O)" -> "開く".
std::string without_mnemonic(const std::string& label);

}  // namespace shell
