/*
 * Checks the helpers that judge file names as plain text: which paths count as .nudo files, how
 * extension and last component are cut off, and which program argument is picked. Slash and
 * backslash both separate components, and the extension's letter case does not matter.
 */
#include "files/file_name.h"

#include <gtest/gtest.h>

namespace {

struct ExtensionCase {
  const char* path;
  bool nudo;
};

TEST(FileName, TheNudoExtensionIsTheTextAfterTheLastDotOfTheLastComponent) {
  // A dot that starts the last component opens no extension: .nudo is refused, but ..nudo passes
  // because its last dot has another before it.
  const ExtensionCase cases[] = {
      {"a.nudo", true},
      {"B.NUDO", true},
      {"teil.Nudo", true},
      {"/home/u/Projekte/halter.nudo", true},
      {"C:\\Projekte\\Halter.NUDO", true},
      {"..nudo", true},
      {"ordner.nudo/", false},
      {".nudo", false},
      {"x.nudo.bak", false},
      {"a.json", false},
      {"nudo", false},
      {"dir.nudo/file", false},
      {"dir\\sub.nudo\\file", false},
      {"..", false},
      {"a.nudox", false},
      {"a.nud", false},
      {"a.n\xC3\xBC" "do", false},
  };
  for (const ExtensionCase& c : cases) EXPECT_EQ(files::has_nudo_extension(c.path), c.nudo) << c.path;
}

TEST(FileName, ExtensionsAndLastComponents) {
  EXPECT_EQ(files::extension_of("x.nudo.bak").value_or("none"), "bak");
  // A trailing dot gives a present but empty extension, unlike .hidden, which gives none.
  EXPECT_EQ(files::extension_of("x.").value_or("none"), "");
  EXPECT_FALSE(files::extension_of(".hidden"));
  EXPECT_FALSE(files::extension_of("a/.."));
  EXPECT_EQ(files::last_component("C:\\a\\b.nudo"), "b.nudo");
  EXPECT_EQ(files::last_component("/a/b/c.nudo"), "c.nudo");
  EXPECT_EQ(files::last_component("plain"), "plain");
}

struct ArgumentCase {
  std::vector<std::string> args;
  const char* expected;  // "" when no argument qualifies
};

TEST(FileName, TheFirstNudoArgumentAfterTheProgramPathIsTaken) {
  // The first element is skipped even when it ends in .nudo, and an argument that is not valid
  // UTF-8 is passed over.
  const ArgumentCase cases[] = {
      {{"ramu3d", "a.txt", "B.NUDO", "c.nudo"}, "B.NUDO"},
      {{"ramu3d", "notes.txt", "b.nudo"}, "b.nudo"},
      {{"ramu3d", "missing.nudo", "present.nudo"}, "missing.nudo"},
      {{"ramu3d", ".nudo", "x.nudo.bak"}, ""},
      {{"ramu3d"}, ""},
      {{"program.nudo"}, ""},
      {{"ramu3d", "bad\xFF.nudo", "good.nudo"}, "good.nudo"},
  };
  for (const ArgumentCase& c : cases) {
    EXPECT_EQ(files::first_nudo_argument(c.args).value_or(""), c.expected) << c.args.size();
  }
}

}  // namespace
