/*
 * Checks the helpers for update packages: telling the package kind from its first bytes, quoting
 * one argument, and building the full parameter text for both installer types.
 */
#include "update/package.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using update::PackageKind;

TEST(UpdatePackage, KindIsToldByTheFirstBytes) {
  using namespace std::string_literals;
  // The s suffix keeps the literal's full length, so the zero bytes in the cases belong to the
  // data. A signature cut short, such as the MSI one with 7 of its 8 bytes, is Unknown.
  const struct {
    std::string bytes;
    PackageKind kind;
  } cases[] = {
      {"PK\x03\x04rest"s, PackageKind::Zip},
      {"PK\x05\x06"s, PackageKind::Zip},
      {"PK\x07\x08"s, PackageKind::Zip},
      {"PK\x01\x02"s, PackageKind::Unknown},
      {"PK\x03"s, PackageKind::Unknown},
      {"MZ\x90\x00"s, PackageKind::Nsis},
      {"MZ"s, PackageKind::Nsis},
      {"M"s, PackageKind::Unknown},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00"s, PackageKind::Msi},
      {"\xD0\xCF\x11\xE0\xA1\xB1\x1A"s, PackageKind::Unknown},
      {"\x7F" "ELF"s, PackageKind::Unknown},
      {""s, PackageKind::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(update::sniff_package(c.bytes), c.kind) << c.bytes;
}

TEST(UpdatePackage, ArgumentsAreQuotedForTheWindowsCommandLine) {
  const struct {
    std::string argument;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"with space", "\"with space\""},
      {"tab\there", "\"tab\there\""},
      {"/flag", "\"/flag\""},
      {R"(C:\dir\file.nudo)", R"(C:\dir\file.nudo)"},
      {R"(C:\my dir\)", R"("C:\my dir\\")"},
      {R"(say"hi")", R"(say\"hi\")"},
      {R"(a\"b)", R"(a\\\"b)"},
      {R"(a\\b)", R"(a\\b)"},
      {R"(trail\)", R"(trail\)"},
      {R"(x "y"\\)", R"("x \"y\"\\\\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(update::quote_windows_argument(c.argument), c.quoted) << c.argument;
}

TEST(UpdatePackage, InstallerParameters) {
  EXPECT_EQ(update::nsis_parameters({}), "/P /UPDATE /R /ARGS");
  EXPECT_EQ(update::nsis_parameters({R"(C:\Users\A B\part.nudo)", "x"}),
            R"(/P /UPDATE /R /ARGS "C:\Users\A B\part.nudo" x)");
  EXPECT_EQ(update::msi_parameters(R"(C:\Temp\u.msi)", {}),
            R"(/i C:\Temp\u.msi /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
  // The MSI form joins the arguments with blanks inside one quoted property, where a quote is
  // written twice: q"x becomes q""x.
  EXPECT_EQ(update::msi_parameters(R"(C:\Temp dir\u.msi)", {"a b.nudo", R"(q"x)"}),
            R"(/i "C:\Temp dir\u.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="a b.nudo q""x")");
}

}  // namespace
