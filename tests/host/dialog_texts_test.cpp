/*
 * Covers the path from a GTK message catalogue to the words of a file dialog. The catalogue helper
 * builds catalogue bytes in memory, so lookup can be tried in both byte orders and on damaged
 * input. The dialog tests then expect the words of GTK's own catalogues for a page language, and a
 * title derived from the accept label. They depend on those catalogues being installed where the
 * tests run.
 */
#include "shell/dialog_texts.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/mo_catalog.h"

namespace {

using shell::dialog_texts;
using shell::mo_translation;
using shell::without_mnemonic;

// A message catalogue of the given pairs, its words in little or big byte order, originals sorted as msgfmt
// writes them.
std::string catalogue(std::vector<std::pair<std::string, std::string>> pairs, bool big_endian = false) {
  // Layout: a header of seven words, a table of lengths and offsets for the originals, one for the
  // translations, then the texts. Pairs are written in the order given, so the caller must pass
  // them sorted by original.
  std::string out;
  auto word = [&out, big_endian](std::uint32_t value) {
    // Writes four bytes, lowest first or highest first: 28 becomes 1c 00 00 00, or 00 00 00 1c in
    // big byte order.
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * (big_endian ? 3 - i : i)));
  };
  const auto count = static_cast<std::uint32_t>(pairs.size());
  // Seven header words of four bytes make 28. Each table entry takes 8, so with three pairs the
  // translations begin at 52 and the texts at 76.
  const std::uint32_t originals = 28;
  const std::uint32_t translations = originals + 8 * count;
  std::uint32_t text_at = translations + 8 * count;
  word(0x950412de);
  word(0);
  word(count);
  word(originals);
  word(translations);
  word(0);
  word(0);
  std::string texts;
  for (const bool translated : {false, true}) {
    for (const auto& [original, translation] : pairs) {
      const std::string& text = translated ? translation : original;
      // The length leaves out the closing NUL, while the offset steps over it; counting it in one
      // and not the other keeps both tables right.
      word(static_cast<std::uint32_t>(text.size()));
      word(text_at);
      texts += text + '\0';
      text_at += static_cast<std::uint32_t>(text.size() + 1);
    }
  }
  return out + texts;
}

TEST(MoCatalogue, FindsATranslationInEitherByteOrderAndNothingInDamagedBytes) {
  // The explicit length 16 keeps the NUL between the two plural forms (7 + 1 + 8); without it the
  // string would end at the first.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"_Cancel", "A_nnuler"}, {"_Open", "_Ouvrir"}, {"file", std::string("fichier\0fichiers", 16)}};
  for (const bool big_endian : {false, true}) {
    const std::string bytes = catalogue(pairs, big_endian);
    EXPECT_EQ(mo_translation(bytes, "_Open"), "_Ouvrir");
    EXPECT_EQ(mo_translation(bytes, "_Cancel"), "A_nnuler");
    EXPECT_EQ(mo_translation(bytes, "file"), "fichier") << "the first of its plural forms";
    EXPECT_EQ(mo_translation(bytes, "_Save"), std::nullopt);
  }
  const std::string whole = catalogue(pairs);
  struct Case {
    const char* name;
    std::string bytes;
    const char* msgid;
  };
  std::string huge_count = whole;
  // Bytes 8 to 11 hold the number of entries, here raised to 0xffffffff.
  huge_count[8] = huge_count[9] = huge_count[10] = huge_count[11] = '\xff';
  std::string wild_offset = whole;
  // The offset of the first original, 76, becomes 0x7f0000ff. That entry is _Cancel, yet the
  // search for _Open must find nothing either.
  wild_offset[28 + 4] = '\xff';
  wild_offset[28 + 7] = '\x7f';
  const Case damaged[] = {
      {"empty", "", "_Open"},
      {"no catalogue", std::string(64, 'x'), "_Open"},
      {"cut short", whole.substr(0, 40), "_Open"},
      {"more entries than bytes, searched past its last", huge_count, "_Save"},
      {"a text outside the bytes", wild_offset, "_Open"},
  };
  for (const Case& c : damaged) EXPECT_EQ(mo_translation(c.bytes, c.msgid), std::nullopt) << c.name;
}

TEST(DialogTexts, ButtonsAndTitleInThePagesLanguageFromGtksCatalogue) {
  struct Case {
    const char* language;
    bool save;
    shell::DialogTexts expected;
  };
  const Case cases[] = {
      {"fr-fr", false, {"Ouvrir", "A_nnuler", "_Ouvrir"}},
      {"fr", true, {"Enregistrer", "A_nnuler", "_Enregistrer"}},
      {"de-de", false, {"Öffnen", "_Abbrechen", "Ö_ffnen"}},
      {"ja-ja", true, {"保存", "キャンセル(_C)", "保存(_S)"}},
      {"no-no", false, {"Åpne", "_Avbryt", "_Åpne"}},
      {"zh-zh", false, {"打开", "取消(_C)", "打开(_O)"}},
      // GTK has no catalogue of Kiswahili: its own English, as in a Kiswahili session.
      {"sw-sw", true, {"Save", "_Cancel", "_Save"}},
  };
  for (const Case& c : cases) {
    const shell::DialogTexts texts = dialog_texts(c.language, c.save);
    EXPECT_EQ(texts.title, c.expected.title) << c.language;
    EXPECT_EQ(texts.cancel, c.expected.cancel) << c.language;
    EXPECT_EQ(texts.accept, c.expected.accept) << c.language;
  }
  // No language, or one that is no tag (never part of a path): the session's words.
  for (const char* language : {"", "../../../tmp/x", "FR"}) {
    // Compared with what gettext gives at run time, so the check holds in whatever language the
    // session runs.
    EXPECT_EQ(dialog_texts(language, false).cancel, g_dgettext("gtk30", "_Cancel")) << language;
  }
}

TEST(DialogTexts, ATitleIsTheLabelWithoutItsMnemonic) {
  // A mnemonic in brackets goes with its brackets, a doubled underscore stands for a real one, and
  // "(_" is too short to be a bracketed mnemonic, so it loses its underscore alone.
  const std::pair<const char*, const char*> cases[] = {
      {"Ö_ffnen", "Öffnen"}, {"開く(_O)", "開く"}, {"_Save", "Save"}, {"a__b", "a_b"}, {"plain", "plain"}, {"(_", "("},
  };
  for (const auto& [label, title] : cases) EXPECT_EQ(without_mnemonic(label), title) << label;
}

}  // namespace
