#include "word_characters.h"

#include <cstddef>

#include "utf8.h"

namespace datafala {
namespace {

#include "word_character_table.inc"

constexpr char32_t kCodePoints = 0x110000;
static_assert(sizeof kWordCharacterStage1 == kCodePoints >> kWordCharacterBlockBits);

// ASCII is what most neighbours of a phrase are: one table lookup, no
// decoding.
constexpr bool ascii_word_byte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

}  // namespace

bool is_word_character(char32_t code_point) {
  if (code_point >= kCodePoints) return false;
  const std::uint8_t block = kWordCharacterStage1[code_point >> kWordCharacterBlockBits];
  const unsigned low = code_point & ((1u << kWordCharacterBlockBits) - 1);
  return (kWordCharacterBlocks[block][low >> 3] >> (low & 7)) & 1;
}

std::string_view word_character_unicode_version() { return kWordCharacterUnicodeVersion; }

bool word_character_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  const auto b = static_cast<unsigned char>(text[pos - 1]);
  if (b < 0x80) return ascii_word_byte(b);
  return is_word_character(utf8::decode_before(text, pos).code_point);
}

bool word_character_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return ascii_word_byte(b);
  return is_word_character(utf8::decode_at(text, pos).code_point);
}

}  // namespace datafala
