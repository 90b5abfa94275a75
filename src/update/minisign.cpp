/*
 * Verifies data against a public key with libsodium. verify_minisign decodes both files, checks
 * their layout and compares the key ids, then checks two signatures: one over the data, and one
 * over the first signature joined with the trusted comment. It stops at the first thing that does
 * not hold and returns the reason.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <vector>

#include "util/base64.h"

namespace update {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t kKeyIdSize = 8;
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<Bytes> decode(std::string_view text) {
  auto result = util::base64_decode(text);
  if (auto* bytes = std::get_if<Bytes>(&result)) return std::move(*bytes);
  return std::nullopt;
}

// The file's lines without their line ends.
std::vector<std::string> lines_of(const Bytes& file) {
  std::vector<std::string> lines(1);
  for (const unsigned char c : file) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back().push_back(static_cast<char>(c));
    }
  }
  // A closing line end leaves one empty entry, dropped here: "a\nb\n" gives two lines. An empty
  // file gives none, so the line counts required below refuse it.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

bool starts_with(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::optional<std::string> verify_minisign(std::string_view public_key_b64, std::string_view signature_b64,
                                           const std::string& data) {
  // This must come before the other libsodium calls. It returns 1 when the library is already
  // initialised, so only a negative value is a failure.
  if (sodium_init() < 0) return "libsodium unavailable";
  const auto key_file = decode(public_key_b64);
  if (!key_file) return "public key is no Base64";
  const auto key_lines = lines_of(*key_file);
  if (key_lines.size() != 2 || !starts_with(key_lines[0], kUntrusted)) return "public key file malformed";
  const auto key = decode(key_lines[1]);
  // Two algorithm bytes, eight of key id and 32 of key make 42. The length is tested first because
  // the indexing here and the pointers below depend on it.
  if (!key || key->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || (*key)[0] != 'E' || (*key)[1] != 'd') {
    return "public key malformed";
  }

  const auto signature_file = decode(signature_b64);
  if (!signature_file) return "signature is no Base64";
  const auto lines = lines_of(*signature_file);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    return "signature file malformed";
  }
  const auto signature = decode(lines[1]);
  const auto global_signature = decode(lines[3]);
  if (!signature || signature->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global_signature ||
      global_signature->size() != crypto_sign_BYTES) {
    return "signature malformed";
  }
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  const bool legacy = (*signature)[0] == 'E' && (*signature)[1] == 'd';
  if (!prehashed && !legacy) return "unknown signature algorithm";
  if (!std::equal(signature->begin() + 2, signature->begin() + 2 + kKeyIdSize, key->begin() + 2)) {
    return "signed with another key";
  }
  const unsigned char* public_key = key->data() + 2 + kKeyIdSize;
  const unsigned char* sig = signature->data() + 2 + kKeyIdSize;

  // A legacy signature covers the data itself; a prehashed one covers its 64-byte BLAKE2b hash,
  // which then replaces the copy.
  Bytes message(data.begin(), data.end());
  if (prehashed) {
    message.assign(crypto_generichash_BYTES_MAX, 0);
    crypto_generichash(message.data(), message.size(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
  }
  if (crypto_sign_verify_detached(sig, message.data(), message.size(), public_key) != 0) {
    return "signature does not match";
  }
  // The second signature covers the 64 raw signature bytes followed by the comment text without
  // its prefix, which ties the trusted comment to this one signature.
  Bytes signed_comment(sig, sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), lines[2].begin() + kTrusted.size(), lines[2].end());
  if (crypto_sign_verify_detached(global_signature->data(), signed_comment.data(), signed_comment.size(),
                                  public_key) != 0) {
    return "trusted comment signature does not match";
  }
  return std::nullopt;
}

}  // namespace update
