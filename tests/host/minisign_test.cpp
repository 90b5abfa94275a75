/*
 * Builds minisign public key and signature files in memory with libsodium and checks what
 * update::verify_minisign answers: nullopt for a good signature, otherwise the reason for the
 * refusal. TestKey makes the files; the tests then pass them on unchanged, with other line ends,
 * or with one part spoiled. Base64 is applied twice, once to the binary lines inside a file and
 * once to the whole file text, because the verifier takes both files in that wrapped form.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "util/base64.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::string b64(const Bytes& bytes) { return util::base64_encode(bytes.data(), bytes.size()); }
// Goes by the string's length, so NUL bytes inside the text are encoded too.
std::string b64(const std::string& text) { return b64(Bytes(text.begin(), text.end())); }

// A throw-away minisign key pair made with libsodium.
struct TestKey {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  // The key id, written into both the public key line and the signature line, which is how a
  // signature names its key.
  Bytes id;

  // Two keys made with the same first byte share their id but not their key pair, which is random.
  explicit TestKey(unsigned char first_id_byte) : id{first_id_byte, 2, 3, 4, 5, 6, 7, 8} {
    // Must come before the key pair is made. libsodium returns 1 when it was already initialized,
    // so a second TestKey passes as well.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }

  std::string public_key_file() const {
    // The line holds 2 algorithm bytes, 8 id bytes and 32 key bytes: 42 bytes, or 56 Base64
    // characters.
    Bytes key{'E', 'd'};
    key.insert(key.end(), id.begin(), id.end());
    key.insert(key.end(), pk, pk + sizeof pk);
    return b64("untrusted comment: minisign public key\n" + b64(key) + "\n");
  }

  Bytes sign(const Bytes& message) const {
    Bytes sig(crypto_sign_BYTES);
    // The length pointer may be null, since a detached signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), sk);
    return sig;
  }

  // The signature file: algorithm "ED" hashes the data with BLAKE2b-512 first, "Ed" signs it as it is.
  std::string signature_file(const std::string& data, const char* algorithm, const std::string& comment) const {
    Bytes message(data.begin(), data.end());
    // The two algorithm names differ in their second letter alone.
    if (algorithm[1] == 'D') {
      // Turns message into the 64-byte output buffer and so drops the copied data; the hash
      // therefore reads from data.
      message.assign(crypto_generichash_BYTES_MAX, 0);
      crypto_generichash(message.data(), message.size(), reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
    }
    const Bytes sig = sign(message);
    // Adds up to 2 + 8 + 64 = 74 bytes.
    Bytes line{static_cast<unsigned char>(algorithm[0]), static_cast<unsigned char>(algorithm[1])};
    line.insert(line.end(), id.begin(), id.end());
    line.insert(line.end(), sig.begin(), sig.end());
    // The second signature covers the first one plus the trusted comment, so a changed comment is
    // noticed even when the data signature still matches.
    Bytes global(sig);
    global.insert(global.end(), comment.begin(), comment.end());
    return "untrusted comment: signature\n" + b64(line) + "\ntrusted comment: " + comment + "\n" + b64(sign(global)) +
           "\n";
  }
};

TEST(Minisign, AcceptsPrehashedAndLegacySignaturesOfTheConfiguredKey) {
  const TestKey key(1);
  // The explicit length keeps the NUL and what follows: 7 + 1 + 5 = 13 bytes. Without it the
  // string would end after "package".
  const std::string data("package\0bytes", 13);
  for (const char* algorithm : {"ED", "Ed"}) {
    const std::string file = key.signature_file(data, algorithm, "timestamp:1 file:pkg");
    EXPECT_EQ(update::verify_minisign(key.public_key_file(), b64(file), data), std::nullopt) << algorithm;
    std::string crlf;
    // Gives the file Windows line ends before it is wrapped, so the verifier has to cope with a CR
    // at the end of each line.
    for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(update::verify_minisign(key.public_key_file(), b64(crlf), data), std::nullopt) << algorithm;
  }
}

TEST(Minisign, RefusesEverythingElse) {
  const TestKey key(1);
  const TestKey other(9);
  // Has the id of key, so the id comparison passes and the signature check itself must refuse.
  const TestKey same_id_other_key(1);
  const std::string data = "package bytes";
  const std::string good = key.signature_file(data, "ED", "c");
  std::string swapped_comment = good;
  // The search text is 18 characters long. It skips the first line, where "trusted comment: " is
  // followed by an s, and finds the real trusted comment.
  swapped_comment.replace(swapped_comment.find("trusted comment: c"), 18, "trusted comment: d");
  // 74 zero bytes have the length of a proper signature line, so the length check passes. The id
  // does not match either, but the algorithm is what gets reported.
  const std::string unknown_algorithm = "untrusted comment: s\n" + b64(Bytes(74, 0)) + "\ntrusted comment: c\n" +
                                        b64(Bytes(64, 0)) + "\n";
  const struct {
    const char* name;
    std::string public_key;
    std::string signature;
    std::string data;
    std::string reason;
  } cases[] = {
      {"other data", key.public_key_file(), b64(good), "package bytez", "signature does not match"},
      {"other key id", key.public_key_file(), b64(other.signature_file(data, "ED", "c")), data,
       "signed with another key"},
      {"same id, other key", key.public_key_file(), b64(same_id_other_key.signature_file(data, "Ed", "c")), data,
       "signature does not match"},
      {"trusted comment changed", key.public_key_file(), b64(swapped_comment), data,
       "trusted comment signature does not match"},
      {"unknown algorithm", key.public_key_file(), b64(unknown_algorithm), data, "unknown signature algorithm"},
      {"signature not Base64", key.public_key_file(), "not base64!", data, "signature is no Base64"},
      {"signature file cut", key.public_key_file(), b64(good.substr(0, good.find("trusted comment"))), data,
       "signature file malformed"},
      {"signature line short", key.public_key_file(),
       b64("untrusted comment: s\n" + b64(Bytes(10, 0)) + "\ntrusted comment: c\n" + b64(Bytes(64, 0)) + "\n"), data,
       "signature malformed"},
      {"key not Base64", "%%%", b64(good), data, "public key is no Base64"},
      {"key file without comment", b64(std::string("RWQ=\n")), b64(good), data, "public key file malformed"},
      {"key line short", b64("untrusted comment: k\n" + b64(Bytes{'E', 'd', 1}) + "\n"), b64(good), data,
       "public key malformed"},
  };
  for (const auto& c : cases) {
    // An accepted signature becomes the word "accepted", which equals none of the reasons, so it
    // fails with a readable message.
    EXPECT_EQ(update::verify_minisign(c.public_key, c.signature, c.data).value_or("accepted"), c.reason) << c.name;
  }
}

}  // namespace
