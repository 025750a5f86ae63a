// phrase_starts.h: where in a text a pt-BR phrase may begin.
//
// Every rule of the grammar opens with a word from one of a few tables (the
// named days, "daqui"/"em", the ordinals, the demonstratives, the weekday
// names and the words for "next"), and every phrase is at least three bytes
// long. So a phrase can begin only where the text's next three bytes are the
// first three bytes of such a word ("em", the one shorter word, must be
// followed by a space or tab). `phrase_starts_in_block` marks such places,
// 64 positions at a time, 32 bytes per step where the machine allows, so the
// text scan calls the grammar at a few positions instead of at every character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace datafala::locales::pt_br {

// The positions p of [block_start, block_start + 64) where a phrase may
// begin, as a mask (bit p - block_start): exactly the positions for which
// `may_start_phrase` holds.
std::uint64_t phrase_starts_in_block(std::string_view text, std::size_t block_start);

// Whether a phrase may begin at `pos` (the scalar form of the same test).
bool may_start_phrase(std::string_view text, std::size_t pos);

// The kernel `phrase_starts_in_block` runs on this machine for full blocks:
// "avx2", "neon" or "scalar". Tests name it, so a check of the block masks
// says which kernel it checked.
std::string_view phrase_starts_kernel();

}  // namespace datafala::locales::pt_br
