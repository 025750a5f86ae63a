// extract_all_fuzzer: the text scan over valid UTF-8.
//
// For a text t split into a and b at a character boundary chosen from t:
//  - extract_all(t) equals extract_all_reference(t), holds only values the
//    grammar can produce, and finds at most size / 3 phrases (every phrase
//    has at least three bytes);
//  - no rule consumes a line feed, and 'x' begins no phrase, so
//      extract_all(x...x + a + "\n" + b + "\n...\n") == extract_all(a) ++ extract_all(b)
//    for any number of leading 'x' and trailing line feeds: the scan finds
//    the same phrases wherever the text lies relative to the fast scan's
//    blocks, and a text end or line feed cuts phrases the same way;
//  - every expression found resolves against a fixed reference date
//    without crashing (the addition may leave the range for a huge count).
// Invalid UTF-8 is outside the core's contract and is skipped here; the
// differential target takes any bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

namespace datafala::fuzz {
namespace {

void check_scan(std::string_view text) {
  const LocaleParser& grammar = pt_br();
  const std::vector<HumanDateExpr> found = extract_all(text, grammar);
  FUZZ_CHECK(found == extract_all_reference(text, grammar), "extract_all and extract_all_reference disagree");
  FUZZ_CHECK(found.size() <= text.size() / 3, "more phrases than the text has room for");
  const CalendarDate now = *CalendarDate::from_ymd(2024, 3, 15);
  for (const HumanDateExpr& expr : found) {
    FUZZ_CHECK(is_grammar_value(expr), "an expression value the grammar cannot produce");
    (void)relative_to(expr, now);
  }

  const std::uint64_t h = hash_bytes(text);
  std::size_t split = static_cast<std::size_t>(h % (text.size() + 1));
  while (!on_char_boundary(text, split)) --split;
  const std::string_view a = text.substr(0, split);
  const std::string_view b = text.substr(split);
  std::vector<HumanDateExpr> joined = extract_all(a, grammar);
  const std::vector<HumanDateExpr> tail = extract_all(b, grammar);
  joined.insert(joined.end(), tail.begin(), tail.end());

  const std::size_t leading = (h >> 32) % 70;
  const std::size_t trailing = (h >> 40) % 40;
  std::string padded(leading, 'x');
  padded += a;
  padded += '\n';
  padded += b;
  padded.append(trailing, '\n');
  FUZZ_CHECK(extract_all(padded, grammar) == joined,
             "a line feed between two texts changes what the scan finds in them");
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!datafala::fuzz::is_valid_utf8(text)) return -1;  // outside the contract; not kept
  datafala::fuzz::check_scan(text);
  return 0;
}
