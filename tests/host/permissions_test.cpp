/*
 * Runs a table of permission kinds and page addresses through the grant check, where only video
 * capture asked for by a page under the program's own scheme and host is granted.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

namespace {

struct PermissionCase {
  shell::PermissionKind kind;
  const char* page;
  bool granted;
};

TEST(Permissions, GrantTheCameraToTheProgramsOwnPagesOnly) {
  using shell::PermissionKind;
  // The slash after the host is part of the rule: without it localhost.example would share the
  // same prefix.
  const PermissionCase cases[] = {
      {PermissionKind::VideoCapture, "ramu3d://localhost/index.html", true},
      {PermissionKind::VideoCapture, "ramu3d://localhost/", true},
      {PermissionKind::VideoCapture, "ramu3d://localhost.example/index.html", false},
      {PermissionKind::VideoCapture, "ramu3d://localhost", false},
      {PermissionKind::VideoCapture, "https://localhost/index.html", false},
      {PermissionKind::VideoCapture, "about:blank", false},
      {PermissionKind::VideoCapture, nullptr, false},
      {PermissionKind::Other, "ramu3d://localhost/index.html", false},
      {PermissionKind::Other, "https://example.com/", false},
  };
  for (const PermissionCase& c : cases) {
    EXPECT_EQ(shell::permission_granted(c.kind, c.page), c.granted) << (c.page ? c.page : "(no page)");
  }
}

}  // namespace
