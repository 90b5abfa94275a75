#include "shell/permissions.h"

#include <cstdlib>

#include "shell/scheme.h"

namespace shell {
namespace {

// Test hook: WebKit's mock camera and microphone stand in for real ones, so the desktop tests reach the requests.
constexpr const char* kTestMockCaptureVariable = "RAMU_TEST_MOCK_CAPTURE";

// A camera request without microphone or screen; anything else counts as another kind.
PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::Other;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool camera_only = webkit_user_media_permission_is_for_video_device(media) &&
                           !webkit_user_media_permission_is_for_audio_device(media) &&
                           !webkit_user_media_permission_is_for_display_device(media);
  return camera_only ? PermissionKind::VideoCapture : PermissionKind::Other;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (permission_granted(kind_of(request), webkit_web_view_get_uri(view))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

bool permission_granted(PermissionKind kind, const char* page_uri) {
  return kind == PermissionKind::VideoCapture && is_local_page(page_uri);
}

void answer_permission_requests(WebKitWebView* view) {
  if (std::getenv(kTestMockCaptureVariable)) {
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace shell
