/*
 * Decides from the Host, Origin and Content-Length headers whether a request may go on. Host and
 * Origin are both split into host and port by the same helper and compared with the same loopback
 * names, but only Host must also match the port the request came in on.
 */
#include "mcp_http/request_headers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace mcp_http {
namespace {

constexpr std::array<std::string_view, 3> kLoopbackHosts{"127.0.0.1", "localhost", "[::1]"};
constexpr std::array<std::string_view, 2> kWebSchemes{"http://", "https://"};
constexpr int kHttpPort = 80;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Host and port of "host[:port]"; the port is -1 where it is not a number of at most five digits.
struct Authority {
  std::string_view host;
  std::optional<int> port;
};

Authority authority_of(std::string_view text) {
  const std::size_t colon = text.rfind(':');
  // The last colon of "[::1]" lies inside the address, so a closing bracket means no port;
  // "[::1]:8080" splits into "[::1]" and 8080. An empty text has no colon and returns before
  // back() is evaluated.
  if (colon == std::string_view::npos || text.back() == ']') return {text, std::nullopt};
  const std::string_view digits = text.substr(colon + 1);
  const bool number = !digits.empty() && digits.size() <= 5 &&
                      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  // At most five digits keep the value within 99999, so std::stoi cannot overflow or throw here.
  return {text.substr(0, colon), number ? std::stoi(std::string(digits)) : -1};
}

bool is_loopback(const Authority& authority) {
  return authority.port != -1 && std::any_of(kLoopbackHosts.begin(), kLoopbackHosts.end(), [&](std::string_view host) {
           return equals_ignoring_case(authority.host, host);
         });
}

// "http://" or "https://" and a loopback host, with any port.
bool is_loopback_origin(std::string_view origin) {
  return std::any_of(kWebSchemes.begin(), kWebSchemes.end(), [&](std::string_view scheme) {
    return origin.size() > scheme.size() && equals_ignoring_case(origin.substr(0, scheme.size()), scheme) &&
           is_loopback(authority_of(origin.substr(scheme.size())));
  });
}

}  // namespace

std::optional<int> refused_for_headers(const httplib::Request& request) {
  if (request.get_header_value_count("Content-Length") > 1 || request.get_header_value_count("Host") != 1) return 400;
  const Authority host = authority_of(request.get_header_value("Host"));
  // A Host without a port counts as port 80, so plain "localhost" is refused on an endpoint
  // listening on 8080.
  if (!is_loopback(host) || host.port.value_or(kHttpPort) != request.local_port) return 403;
  const std::size_t origins = request.get_header_value_count("Origin");
  if (origins > 1 || (origins == 1 && !is_loopback_origin(request.get_header_value("Origin")))) return 403;
  return std::nullopt;
}

}  // namespace mcp_http
