#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "bundle/app_context.h"

namespace shell {

// The scheme and host under which the page and its files are served from the asset table.
// Local storage belongs to this origin: it must never change between releases.
inline constexpr const char* kAppScheme = "ramu3d";
inline constexpr const char* kAppOrigin = "ramu3d://localhost";

// The web context all windows share: persistent storage below the user's data folder and the app scheme, served
// from the asset table as a secure, CORS-enabled origin.
WebKitWebContext* make_web_context(const bundle::AppContext& context);

// Starts answering the page's first request, uri, ahead, so that the page is ready when the web process asks.
void prefetch_page(const bundle::AppContext& context, const std::string& uri);

// Whether a page address lies under the origin the program's assets are served from.
bool is_local_page(const char* uri);

}  // namespace shell
