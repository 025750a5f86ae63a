// everyday_fuzzer: the everyday grammar's scan.
//
// On any bytes, valid UTF-8 or not, in both modes:
//  - extract_spans(t) == extract_spans_reference(t): the scan of the
//    positions that the start filter lets through agrees with the scan of
//    every position;
//  - spans lie in order inside t, do not overlap, are not empty and begin
//    and end on character boundaries;
//  - every whole-word span has no word character just before or after it,
//    and its bytes scanned alone give that same span and reading;
//  - every span resolves against a few reference days without crashing.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "lib/utf8.h"

namespace datafala::fuzz {
namespace {

bool boundary(std::string_view text, std::size_t pos) {
  if (pos == 0 || pos == text.size()) return true;
  // The character the scan would read there ends nowhere else.
  std::size_t at = 0;
  while (at < pos) at += utf8::decode_at(text, at).length;
  return at == pos;
}

void check_layout(std::string_view text, const std::vector<DaySpan>& spans) {
  std::size_t previous_end = 0;
  for (const DaySpan& s : spans) {
    FUZZ_CHECK(previous_end <= s.start && s.start < s.end && s.end <= text.size(),
               "spans out of order, overlapping, empty or past the end");
    FUZZ_CHECK(boundary(text, s.start) && boundary(text, s.end), "a span does not lie on character boundaries");
    previous_end = s.end;
  }
}

void check_everyday(std::string_view text) {
  const DayGrammar& grammar = *get_everyday_locale("pt-BR");
  for (const bool whole : {false, true}) {
    const ScanOptions options{whole};
    const std::vector<DaySpan> spans = extract_spans(text, grammar, options);
    FUZZ_CHECK(spans == extract_spans_reference(text, grammar, options),
               "the everyday scan and its every-position reference disagree");
    check_layout(text, spans);
    for (const DaySpan& s : spans) {
      for (const CalendarDate now : {CalendarDate::min(), CalendarDate::max(), *CalendarDate::from_ymd(2024, 2, 29)}) {
        (void)resolve(s.expr, now);
      }
      if (!whole) continue;
      FUZZ_CHECK(!judged_word_before(text, s.start), "a whole-word span follows a word character");
      FUZZ_CHECK(!judged_word_at(text, s.end), "a whole-word span is followed by a word character");
      const std::string_view phrase = text.substr(s.start, s.end - s.start);
      const std::vector<DaySpan> alone = extract_spans(phrase, grammar, options);
      FUZZ_CHECK(alone.size() == 1 && alone[0].start == 0 && alone[0].end == phrase.size() && alone[0].expr == s.expr,
                 "a span's bytes scanned alone do not give that span");
    }
  }
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datafala::fuzz::check_everyday(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
