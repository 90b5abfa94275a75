/*
 * Splits an HTTPS address into host, port and path and performs one GET on it. https_get gives up
 * before connecting when parse_https_address cannot read the address, and collects the body piece
 * by piece so that it can stop at a size limit.
 */
#include "update/https_get.h"

#include <httplib.h>

#include <cctype>

namespace update {
namespace {

constexpr std::string_view kScheme = "https://";
constexpr const char* kUserAgent = "nudo3d-updater/1.0";

}  // namespace

std::optional<HttpsAddress> parse_https_address(std::string_view url) {
  if (url.size() < kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return std::nullopt;  // schemes ignore case
  }
  url.remove_prefix(kScheme.size());
  // The host part ends at the first of these characters. After the scheme, "host:8443?x=1" gives
  // port 8443 and path "/?x=1", since a request path must begin with a slash.
  const std::size_t slash = url.find_first_of("/?#");
  std::string_view authority = url.substr(0, slash);
  HttpsAddress address;
  address.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  if (address.path.front() != '/') address.path.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  const std::size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // At most five digits keep std::stoi within int; 99999 still passes here and is refused by the
    // range test.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
      return std::nullopt;
    }
    address.port = std::stoi(std::string(port));
    if (address.port < 1 || address.port > 65535) return std::nullopt;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) return std::nullopt;
  address.host = std::string(authority);
  return address;
}

std::optional<HttpsReply> https_get(std::string_view url, const std::string& accept, const std::string& ca_file,
                                    std::size_t max_body) {
  const auto address = parse_https_address(url);
  if (!address) return std::nullopt;
  httplib::SSLClient client(address->host, address->port);
  client.enable_server_certificate_verification(true);
  if (!ca_file.empty()) client.set_ca_cert_path(ca_file.c_str());
  HttpsReply reply;
  const auto result = client.Get(
      address->path, httplib::Headers{{"Accept", accept}, {"User-Agent", kUserAgent}},
      [&](const char* data, std::size_t length) {
        // Returning false cancels the request, which then counts as failed, so the caller gets
        // nothing rather than a cut-off body.
        if (reply.body.size() + length > max_body) return false;
        reply.body.append(data, length);
        return true;
      });
  // An error status such as 404 is still a result; judging it is left to the caller.
  if (!result) return std::nullopt;
  reply.status = result->status;
  return reply;
}

}  // namespace update
