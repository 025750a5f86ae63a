// phrase_candidates.h: the positions of a text where a grammar's
// phrase-start masks let a phrase begin, in order.
//
// The fast text scan (drivers.cc) asks for the next candidate at or after
// a position, tries the grammar there, and asks again from where it goes
// on. The masks are read 16 blocks of 64 positions at a time, the way the
// grammar computes them cheapest.
//
//   PhraseCandidates candidates(text, grammar);
//   for (std::size_t p = candidates.next(0); p < text.size(); p = candidates.next(p + 1)) ...
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "locale_parser.h"

namespace datafala::detail {

// A grammar's second stage over a batch of masks: clears the bits of the
// candidates that it turns away, `count` masks of 64 positions from
// `block_start`. It may only clear bits of positions where the grammar
// would fail.
using RefineMasks = void (*)(std::string_view text, std::size_t block_start, std::uint64_t* masks, std::size_t count);

// A second stage's loop: in `count` masks of 64 positions from
// `block_start`, clears the bit of each candidate at which
// `turned_away(p)` holds, p its first byte. Only candidates with `reach`
// bytes of text from them are tested; the blocks near the end keep theirs.
// The test should have no branch on the text: the candidates come in no
// order a predictor learns.
template <class TurnedAway>
void refine_candidates(std::string_view text, std::size_t block_start, std::uint64_t* masks, std::size_t count,
                       std::size_t reach, TurnedAway&& turned_away) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t base = block_start + 64 * k;
    if (base + 64 + reach > text.size()) return;
    std::uint64_t keep = masks[k];
    for (std::uint64_t m = keep; m != 0; m &= m - 1) {
      const auto bit = static_cast<unsigned>(std::countr_zero(m));
      keep &= ~(static_cast<std::uint64_t>(turned_away(p + base + bit)) << bit);
    }
    masks[k] = keep;
  }
}

class PhraseCandidates {
 public:
  PhraseCandidates(std::string_view text, const PhraseStarts& grammar, bool whole_words = false,
                   RefineMasks refine = nullptr)
      : text_(text), grammar_(grammar), whole_words_(whole_words), refine_(refine) {}

  // The first position >= pos whose bit a mask sets, or text.size() when
  // there is none. Positions must be asked for in increasing order for the
  // masks already read to serve; any order gives the right answer.
  std::size_t next(std::size_t pos) {
    for (;;) {
      const std::size_t start = pos & ~(kBlock - 1);
      if (start >= text_.size()) return text_.size();
      if (start != block_) {
        block_ = start;
        if (start < batch_ || start - batch_ >= kBatch * kBlock) {
          batch_ = start;
          if (whole_words_) {
            grammar_.whole_word_start_masks(text_, start, masks_, kBatch);
          } else {
            grammar_.phrase_start_masks(text_, start, masks_, kBatch);
          }
          if (refine_ != nullptr) refine_(text_, start, masks_, kBatch);
        }
        mask_ = masks_[(start - batch_) / kBlock];
      }
      const std::uint64_t ahead = mask_ & (~std::uint64_t{0} << (pos - start));
      if (ahead != 0) return start + static_cast<std::size_t>(std::countr_zero(ahead));
      pos = start + kBlock;
    }
  }

 private:
  static constexpr std::size_t kBlock = 64;
  static constexpr std::size_t kBatch = 16;  // blocks whose masks are asked for at once

  std::string_view text_;
  const PhraseStarts& grammar_;
  bool whole_words_;
  RefineMasks refine_;
  std::size_t block_ = SIZE_MAX;  // the block whose mask is `mask_`
  std::uint64_t mask_ = 0;
  std::size_t batch_ = SIZE_MAX;  // the first block of `masks_`
  std::uint64_t masks_[kBatch];
};

}  // namespace datafala::detail
