// scan_differential_fuzzer: the fast text scan against the plain one.
//
// On any bytes, valid UTF-8 or not (the scan is built to agree either way:
// positions the fast scan lets through are always ASCII bytes, and the
// plain scan never steps over one):
//  - extract_all(t) == extract_all_reference(t);
//  - the same after up to 69 leading 'x' bytes and up to 69 trailing line
//    feeds, which put the text at every offset of the fast scan's 64-byte
//    blocks and move its end across them; 'x' begins no phrase and a line
//    feed ends every phrase as the end of the text does, so the plain scan
//    of the padded text finds what it finds in t;
//  - phrase_start_mask(t, b) for every block: bits only at ASCII bytes of
//    t, and the grammar fails with Backtrack at every position whose bit is
//    clear, and at the end of the text; and the mask has exactly the bits
//    of the scalar test may_start_phrase, so the vector kernel of the build
//    (AVX2, NEON) agrees with it block by block.
//  - phrase_start_masks over runs of blocks gives the masks of each block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "locales/pt_br/phrase_starts.h"

namespace datafala::fuzz {
namespace {

bool backtracks_at(std::string_view text, std::size_t position) {
  TextCursor cursor(text, position);
  const auto result = pt_br().parse_at(cursor);
  return !result && result.error().is_backtrack();
}

void check_masks(std::string_view text) {
  const LocaleParser& grammar = pt_br();
  if (!grammar.has_phrase_start_mask()) return;
  FUZZ_CHECK(backtracks_at(text, text.size()), "the grammar does not fail at the end of the text");
  // Runs of a length that the text's hash picks, so that runs start and end
  // at every block.
  const std::size_t run = 1 + static_cast<std::size_t>(hash_bytes(text) % 17);
  std::vector<std::uint64_t> masks(run);
  for (std::size_t block = 0; block < text.size(); block += 64) {
    const std::uint64_t mask = grammar.phrase_start_mask(text, block);
    const std::size_t k = (block / 64) % run;
    if (k == 0) grammar.phrase_start_masks(text, block, masks.data(), run);
    FUZZ_CHECK(masks[k] == mask, "phrase_start_masks and phrase_start_mask disagree");
    std::uint64_t scalar = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      const std::size_t q = block + i;
      if (q < text.size() && locales::pt_br::detail::may_start_phrase(text, q)) scalar |= std::uint64_t{1} << i;
      if ((mask >> i) & 1) {
        FUZZ_CHECK(q < text.size() && static_cast<unsigned char>(text[q]) < 0x80,
                   "phrase_start_mask set a bit past the end or at a non-ASCII byte");
      } else if (q < text.size()) {
        FUZZ_CHECK(backtracks_at(text, q), "phrase_start_mask cleared the bit of a phrase start");
      }
    }
    FUZZ_CHECK(mask == scalar, "phrase_start_mask differs from the scalar test may_start_phrase");
  }
}

void check_scans(std::string_view text) {
  const LocaleParser& grammar = pt_br();
  const std::vector<HumanDateExpr> reference = extract_all_reference(text, grammar);
  FUZZ_CHECK(extract_all(text, grammar) == reference, "extract_all and extract_all_reference disagree");

  const std::uint64_t h = hash_bytes(text);
  std::string padded(static_cast<std::size_t>(h % 70), 'x');
  padded += text;
  padded.append(static_cast<std::size_t>((h >> 8) % 70), '\n');
  const std::vector<HumanDateExpr> padded_reference = extract_all_reference(padded, grammar);
  FUZZ_CHECK(padded_reference == reference, "padding changed what the plain scan finds");
  FUZZ_CHECK(extract_all(padded, grammar) == padded_reference,
             "extract_all and extract_all_reference disagree on the padded text");

  check_masks(text);
  check_masks(padded);
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datafala::fuzz::check_scans(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
