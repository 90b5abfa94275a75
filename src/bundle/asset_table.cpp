/*
 * Finds compiled-in assets and decompresses them on request. asset_get searches the sorted entries
 * and passes the stream it finds to brotli_decode, so each call decodes anew and the caller owns
 * the result. asset_script_hashes reads only the hash lists and decodes nothing.
 */
#include "bundle/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>


namespace bundle {

std::optional<std::vector<unsigned char>> brotli_decode(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kBufferSize = 4096;
  // The deleter frees the decoder on every way out of the function.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::vector<unsigned char> out;
  out.reserve(size);
  std::array<unsigned char, kBufferSize> input{};
  std::array<unsigned char, kBufferSize> output{};
  std::size_t consumed = 0;
  std::size_t available_in = 0;
  const unsigned char* next_in = input.data();
  for (;;) {
    // Refills only once the decoder has used up the last chunk, since next_in still points into
    // this buffer. A stream of 10000 bytes arrives as 4096, 4096 and 1808.
    if (available_in == 0 && consumed < size) {
      available_in = std::min(kBufferSize, size - consumed);
      std::copy_n(data + consumed, available_in, input.begin());
      consumed += available_in;
      next_in = input.data();
    }
    std::size_t available_out = output.size();
    unsigned char* next_out = output.data();
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Whatever this round produced is kept before the result is looked at, because the last round
    // can both deliver bytes and report success.
    out.insert(out.end(), output.data(), next_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // An empty input also ends here, in the first round.
        if (consumed == size) return std::nullopt;  // truncated stream
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<unsigned char>> asset_get(const AssetTable& table, std::string_view key) {
  // Relies on the entries being sorted by the same byte order as "<" on string views; an entry out
  // of place could be missed.
  const auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                                   [](const AssetEntry& entry, std::string_view k) { return entry.key < k; });
  if (it == table.entries.end() || it->key != key) return std::nullopt;
  return brotli_decode(it->data, it->size);
}

std::vector<std::string> asset_script_hashes(const AssetTable& table, std::string_view page_key) {
  std::vector<std::string> hashes = table.script_hashes;
  const auto page = table.page_script_hashes.find(std::string(page_key));
  if (page != table.page_script_hashes.end()) hashes.insert(hashes.end(), page->second.begin(), page->second.end());
  return hashes;
}

}  // namespace bundle
