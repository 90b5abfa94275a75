#pragma once

#include <webkit2/webkit2.h>

namespace shell {

// Where the page posts calls that carry bytes or answer them; the message channel takes only text, so bytes
// there would cross as Base64 inside JSON, twice escaped and parsed on the main thread.
inline constexpr const char* kByteCallPath = "/__host/call";

// Serves one such request of the app scheme: the call's JSON text in the header X-Ramu-Call (percent-encoded),
// its bytes in the body. The answer is the command's JSON text, or its bytes (application/octet-stream), with
// status 200; an error text with status 500. The body is read and the answer given without blocking the main
// loop.
void serve_byte_call(WebKitURISchemeRequest* request);

}  // namespace shell
