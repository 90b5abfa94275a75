#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Checks a minisign signature (prehashed "ED" or legacy "Ed") of data against a public key. Both arguments are
// Base64 of the file's text, as the update server and the configuration carry them. The key id and the
// signature over the trusted comment must match too. Returns nothing when the signature holds, else the reason.
std::optional<std::string> verify_minisign(std::string_view public_key_b64, std::string_view signature_b64,
                                           const std::string& data);

}  // namespace update
