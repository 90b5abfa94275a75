#pragma once

#include <optional>

#include <httplib.h>

namespace mcp_http {

// The status that refuses a request for its headers, or nothing: 400 when its length or host is given more than
// once or its host not at all (HTTP/1.1); 403 when it names a host other than this endpoint on the loopback
// interface or comes from a page that is not on it, as a page of another site does after DNS rebinding.
std::optional<int> refused_for_headers(const httplib::Request& request);

}  // namespace mcp_http
