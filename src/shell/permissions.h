#pragma once

#include <webkit2/webkit2.h>

namespace shell {

enum class PermissionKind { VideoCapture, Other };

// Only the program's own pages may use the camera (the QR scan); every other request is refused.
bool permission_granted(PermissionKind kind, const char* page_uri);

// Answers the web view's permission requests by permission_granted.
void answer_permission_requests(WebKitWebView* view);

}  // namespace shell
