/*
 * Looks up one message in the bytes of a GNU message catalogue. mo_translation takes the byte
 * order from the magic number, reads the entry count and the offsets of two parallel tables, then
 * scans the originals; a match has its translation at the same index. Reads go through Catalogue,
 * whose bounds checks turn damaged offsets into nullopt.
 */
#include "shell/mo_catalog.h"

#include <cstdint>

namespace shell {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kSwappedMagic = 0xde120495;
constexpr std::size_t kHeaderBytes = 20;

struct Catalogue {
  std::string_view bytes;
  bool swapped;

  std::optional<std::uint32_t> word(std::size_t at) const {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      // Lowest byte first, whatever the host's order: de 12 04 95 gives 0x950412de when not
      // swapped.
      const auto byte = static_cast<unsigned char>(bytes[at + (swapped ? 3 - i : i)]);
      value |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return value;
  }

  // The string of entry index of the table at table_offset: a length and an offset into the bytes.
  std::optional<std::string_view> text(std::uint32_t table_offset, std::uint32_t index) const {
    // Entries take 8 bytes: with the table at 28, entry 2 has its length at 44 and its offset at
    // 48.
    const std::size_t entry = static_cast<std::size_t>(table_offset) + 8u * index;
    const auto length = word(entry);
    const auto offset = word(entry + 4);
    if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
    return bytes.substr(*offset, *length);
  }
};

}  // namespace

std::optional<std::string> mo_translation(std::string_view bytes, std::string_view msgid) {
  if (bytes.size() < kHeaderBytes) return std::nullopt;
  Catalogue catalogue{bytes, false};
  const auto magic = catalogue.word(0);
  if (magic != kMagic && magic != kSwappedMagic) return std::nullopt;
  catalogue.swapped = magic == kSwappedMagic;
  const auto count = catalogue.word(8);
  const auto originals = catalogue.word(12);
  const auto translations = catalogue.word(16);
  if (!count || !originals || !translations) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto original = catalogue.text(*originals, i);
    if (!original) return std::nullopt;
    if (*original != msgid) continue;
    const auto translation = catalogue.text(*translations, i);
    if (!translation) return std::nullopt;
    // A NUL ends the first plural form; without one, find gives npos and the whole text is kept.
    return std::string(translation->substr(0, translation->find('\0')));
  }
  return std::nullopt;
}

}  // namespace shell
