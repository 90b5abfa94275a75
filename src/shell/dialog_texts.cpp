#include "shell/dialog_texts.h"

#include <glib.h>
#include <libintl.h>

#include <map>
#include <optional>
#include <variant>

#include "shell/mo_catalog.h"
#include "util/fd_io.h"

namespace shell {
namespace {

constexpr const char* kGtkDomain = "gtk30";
constexpr const char* kDefaultLocaleFolder = "/usr/share/locale";

// Languages whose GTK catalogue lies under a regional name only.
const std::map<std::string, std::string> kCatalogueFolders = {{"zh", "zh_CN"}, {"no", "nb"}};

// The language code of a page's tag ("fr-fr" -> "fr"); nothing for a tag of another form, so that no text of
// the page becomes part of a path.
std::optional<std::string> language_code(const std::string& tag) {
  const std::string code = tag.substr(0, tag.find('-'));
  if (code.size() < 2 || code.size() > 3) return std::nullopt;
  for (const char c : code) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  return code;
}

// GTK's catalogue of a language as bytes, empty where GTK has none; read once per language and run.
const std::string& gtk_catalogue(const std::string& code) {
  static std::map<std::string, std::string> read;
  const auto known = read.find(code);
  if (known != read.end()) return known->second;
  const char* bound = bindtextdomain(kGtkDomain, nullptr);
  const auto alias = kCatalogueFolders.find(code);
  const std::string folder = alias == kCatalogueFolders.end() ? code : alias->second;
  const std::string path =
      std::string(bound ? bound : kDefaultLocaleFolder) + "/" + folder + "/LC_MESSAGES/" + kGtkDomain + ".mo";
  auto content = util::read_regular_file(path);
  auto* bytes = std::get_if<std::string>(&content);
  return read.emplace(code, bytes ? std::move(*bytes) : std::string()).first->second;
}

std::string gtk_text(const std::string& language, const char* msgid) {
  if (language.empty()) return g_dgettext(kGtkDomain, msgid);
  const auto code = language_code(language);
  if (!code) return g_dgettext(kGtkDomain, msgid);
  return mo_translation(gtk_catalogue(*code), msgid).value_or(msgid);
}

}  // namespace

std::string without_mnemonic(const std::string& label) {
  std::string text = label;
  const std::size_t marked = text.find("(_");
  if (marked != std::string::npos && text.size() >= marked + 4 && text[marked + 3] == ')') {
    text.erase(marked, 4);
  }
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '_') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '_') {
      out += '_';
      ++i;
    }
  }
  return out;
}

DialogTexts dialog_texts(const std::string& language, bool save) {
  const std::string accept = gtk_text(language, save ? "_Save" : "_Open");
  return {without_mnemonic(accept), gtk_text(language, "_Cancel"), accept};
}

}  // namespace shell
