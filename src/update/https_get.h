#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Host (with port, when one is given) and path of an "https://" address.
struct HttpsAddress {
  std::string host;
  int port = 443;
  std::string path;
};
std::optional<HttpsAddress> parse_https_address(std::string_view url);

struct HttpsReply {
  int status = 0;
  std::string body;
};

// One GET over HTTPS with the certificate checked against the system's roots, or against ca_file when it is not
// empty. Nothing when the address is no HTTPS address, the request fails or the body grows past max_body.
std::optional<HttpsReply> https_get(std::string_view url, const std::string& accept, const std::string& ca_file,
                                    std::size_t max_body);

}  // namespace update
