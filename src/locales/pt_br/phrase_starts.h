// phrase_starts.h: where in a text a pt-BR phrase may begin.
//
// `phrase_starts_in_block` marks, 64 positions at a time and 32 bytes per
// step where the machine allows, the positions whose next four bytes pass
// the filter of phrase_filter.h, so the text scan calls the grammar at a
// few positions instead of at every character. A caller that wants fewer
// positions (only those after a non-word character, say) ANDs its own mask
// of the block into the result.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "phrase_filter.h"

namespace datafala::locales::pt_br::detail {

// A filter over the first kFilterBytes bytes of each position: its nibble
// classes, the classes a position past the end of the text passes, the
// fewest bytes a phrase has, and what each byte is ORed with before it is
// classified (0x20 turns ASCII capitals and the second byte of Latin-1
// capitals into their lower-case forms, so a table of lower-case spellings
// serves every case). `more`, when set, holds eight classes more (16-bit
// classes, a second pair of shuffles per position): a position passes when
// some class of either set lets it through.
struct StartFilter {
  const NibbleClasses& classes;
  std::array<std::uint8_t, kFilterBytes> any_byte;
  std::size_t min_bytes;
  std::uint8_t fold;
  const NibbleClasses* more = nullptr;
  std::array<std::uint8_t, kFilterBytes> any_byte_more{};
};

// The masks of `count` consecutive blocks from `block_start` by `filter`,
// as phrase_starts_in_blocks gives them for the exact grammar. With
// `whole_words`, positions just after an ASCII letter or digit are left
// out: a whole-word scan refuses them anyway (and tests the other word
// characters before a candidate itself).
void filter_blocks(const StartFilter& filter, bool whole_words, std::string_view text, std::size_t block_start,
                   std::uint64_t* out, std::size_t count);

// filter_blocks by the scalar test of each position alone: what the vector
// kernels must give.
void scalar_filter_blocks(const StartFilter& filter, bool whole_words, std::string_view text, std::size_t block_start,
                          std::uint64_t* out, std::size_t count);

// The filter of the exact grammar.
const StartFilter& exact_start_filter();

// The positions p of [block_start, block_start + 64) where a phrase may
// begin, as a mask (bit p - block_start): exactly the positions for which
// `may_start_phrase` holds.
std::uint64_t phrase_starts_in_block(std::string_view text, std::size_t block_start);

// The masks of `count` consecutive blocks from `block_start`, as the
// calls phrase_starts_in_block(text, block_start + 64 * k) give them, and 0
// for a block that begins at or past the end of the text.
void phrase_starts_in_blocks(std::string_view text, std::size_t block_start, std::uint64_t* out, std::size_t count);

// The same masks less the positions just after a word byte, which
// filter_blocks leaves out with `whole_words`.
void whole_word_starts_in_blocks(std::string_view text, std::size_t block_start, std::uint64_t* out, std::size_t count);

// Whether a phrase may begin at `pos` (the scalar form of the same test).
bool may_start_phrase(std::string_view text, std::size_t pos);

// The kernel `phrase_starts_in_block` runs on this machine for full blocks:
// "avx2", "neon" or "scalar". Tests name it, so a check of the block masks
// says which kernel it checked.
std::string_view phrase_starts_kernel();

}  // namespace datafala::locales::pt_br::detail
