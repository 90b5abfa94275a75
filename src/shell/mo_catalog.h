#pragma once

#include <optional>
#include <string>
#include <string_view>

// GNU message catalogues (".mo" files), as GTK ships its translations in them.
namespace shell {

// The translation of msgid in a catalogue's bytes (its first form where it has plural forms), or nothing when
// the catalogue lacks it or is no catalogue. A damaged catalogue never reads outside its bytes.
std::optional<std::string> mo_translation(std::string_view catalogue, std::string_view msgid);

}  // namespace shell
