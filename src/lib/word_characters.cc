/*
 * Looks a code point up in a two-stage bitmap, high bits choosing a shared block and low bits a
 * bit in it; the text helpers decode one character, then ask the same lookup.
 */
#include "word_characters.h"

#include <cstddef>

#include "utf8.h"

namespace datafala {
namespace {

#include "word_character_table.inc"

constexpr char32_t kCodePoints = 0x110000;
// One byte for each block of code points, so the range check in is_word_character keeps this index
// in bounds.
static_assert(sizeof kWordCharacterStage1 == kCodePoints >> kWordCharacterBlockBits);

}  // namespace

bool is_word_character(char32_t code_point) {
  if (code_point >= kCodePoints) return false;
  const std::uint8_t block = kWordCharacterStage1[code_point >> kWordCharacterBlockBits];
  const unsigned low = code_point & ((1u << kWordCharacterBlockBits) - 1);
  // Bits count from the least significant: low = 10 reads bit 2 of byte 1.
  return (kWordCharacterBlocks[block][low >> 3] >> (low & 7)) & 1;
}

std::string_view word_character_unicode_version() { return kWordCharacterUnicodeVersion; }

namespace detail {

// Requires pos > 0, as decode_before starts from pos - 1; word_character_before returns early at
// 0.
bool word_character_decoded_before(std::string_view text, std::size_t pos) {
  return is_word_character(utf8::decode_before(text, pos).code_point);
}

bool word_character_decoded_at(std::string_view text, std::size_t pos) {
  return is_word_character(utf8::decode_at(text, pos).code_point);
}

}  // namespace detail

}  // namespace datafala
