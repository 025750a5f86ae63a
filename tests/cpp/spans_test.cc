// Spans of a scan, whole-word scans, and the word-character table.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/utf8.h"
#include "test_support.h"

namespace datafala {
namespace {

using testing_support::pt_br;

// "<start>-<end> <dump>" for each span, joined by ", ".
std::string spans_of(std::string_view input, bool whole_words) {
  std::string out;
  for (const PhraseSpan& s : extract_spans(input, pt_br(), ScanOptions{whole_words})) {
    if (!out.empty()) out += ", ";
    out += std::to_string(s.start) + "-" + std::to_string(s.end) + " " + to_string(s.expr);
  }
  return out;
}

struct SpanCase {
  std::string_view input;
  std::string_view every_position;
  std::string_view whole_words;
};

TEST(ExtractSpans, ByteOffsetsInBothModes) {
  const SpanCase cases[] = {
      {"", "", ""},
      {"hoje", "0-4 NamedDay{Today}", "0-4 NamedDay{Today}"},
      // Accents and emoji before a phrase move it by their byte length.
      {"at\u00e9 amanh\u00e3", "5-12 NamedDay{Tomorrow}", "5-12 NamedDay{Tomorrow}"},
      {"\U0001F600 pr\u00f3xima sexta!", "5-19 NextWeekWeekday{Friday}", "5-19 NextWeekWeekday{Friday}"},
      // Inside words: found by the plain scan only.
      {"aqui", "1-4 ThisWeekWeekday{Thursday}", ""},
      {"quando", "0-3 ThisWeekWeekday{Wednesday}", ""},
      {"consegue", "3-6 ThisWeekWeekday{Monday}", ""},
      {"arquivo", "2-5 ThisWeekWeekday{Thursday}", ""},
      {"hojeamanh\u00e3", "0-4 NamedDay{Today}, 4-11 NamedDay{Tomorrow}", ""},
      // Punctuation is not part of a word; "seg." keeps its full stop.
      {"hoje.", "0-4 NamedDay{Today}", "0-4 NamedDay{Today}"},
      {"(amanh\u00e3)", "1-8 NamedDay{Tomorrow}", "1-8 NamedDay{Tomorrow}"},
      {"seg.", "0-4 ThisWeekWeekday{Monday}", "0-4 ThisWeekWeekday{Monday}"},
      {"at\u00e9 seg.!", "5-9 ThisWeekWeekday{Monday}", "5-9 ThisWeekWeekday{Monday}"},
      // A combining accent after the phrase makes it part of a longer word.
      {"sexta\u0301", "0-5 ThisWeekWeekday{Friday}", ""},
      {"sexta\u0301 sexta", "0-5 ThisWeekWeekday{Friday}, 8-13 ThisWeekWeekday{Friday}",
       "8-13 ThisWeekWeekday{Friday}"},
      // "daqui a 3 dias" is no phrase; the plain scan finds "qui" in it.
      {"daqui a 3 dias", "2-5 ThisWeekWeekday{Thursday}", ""},
      // Digits and "_" are word characters; a refused phrase is a miss, so a
      // shorter phrase further on is still found.
      {"em 3 dias2", "0-9 InNDays{3}", ""},
      {"_hoje hoje_ hoje", "1-5 NamedDay{Today}, 6-10 NamedDay{Today}, 12-16 NamedDay{Today}", "12-16 NamedDay{Today}"},
      {"sextas", "0-5 ThisWeekWeekday{Friday}", ""},
      {"pr\u00f3xima sextas", "0-14 NextWeekWeekday{Friday}", ""},
      // Letters of any script, and numerals such as one half.
      {"\u0436hoje hoje\u00bd \u00e9hoje", "2-6 NamedDay{Today}, 7-11 NamedDay{Today}, 16-20 NamedDay{Today}", ""},
      // A non-breaking space or an emoji is not part of a word.
      {"\u00a0hoje\U0001F600", "2-6 NamedDay{Today}", "2-6 NamedDay{Today}"},
      // Line breaks and tabs separate words.
      {"hoje\namanh\u00e3\thoje", "0-4 NamedDay{Today}, 5-12 NamedDay{Tomorrow}, 13-17 NamedDay{Today}",
       "0-4 NamedDay{Today}, 5-12 NamedDay{Tomorrow}, 13-17 NamedDay{Today}"},
  };
  for (const SpanCase& c : cases) {
    EXPECT_EQ(spans_of(c.input, false), c.every_position) << c.input;
    EXPECT_EQ(spans_of(c.input, true), c.whole_words) << c.input;
  }
}

TEST(ExtractSpans, InvalidBytesAroundAPhraseAreNotWordCharacters) {
  // A stray continuation byte, a lead byte cut short, a byte that never
  // begins UTF-8: each counts as U+FFFD, which is no word character.
  const std::string_view inputs[] = {
      std::string_view("\x80hoje\xc3", 6),
      std::string_view("\xe2\x82hoje\xff", 7),
      std::string_view("\xf0\x9f\x98hoje\xf0\x9f", 9),
  };
  for (const std::string_view input : inputs) {
    const auto found = extract_spans(input, pt_br(), ScanOptions{true});
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(std::string(input));
    EXPECT_EQ(input.substr(found[0].start, found[0].end - found[0].start), "hoje");
  }
  // A complete two-byte letter before the phrase is one.
  EXPECT_EQ(spans_of("\xc3\xa9hoje", true), "");
}

// Texts built from phrases, their parts and neighbours of every kind.
std::vector<std::string> boundary_texts() {
  // clang-format off
  const std::vector<std::string> words = {
      "hoje", "amanh\u00e3", "em 3 dias", "daqui dez dias", "sexta", "sex", "seg.", "qui", "aqui",
      "pr\u00f3xima sexta", "primeira segunda-feira de mar\u00e7o", "dias", "a", "x", "_", "3", ".",
      "(", "\u00e9", "\u0301", "\u00bd", "\u00a0", "\U0001F600", "\n", "\xc3", "\x80",
  };
  // clang-format on
  std::mt19937 random(20241216);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> count(1, 30);
  std::uniform_int_distribution<int> joint(0, 2);
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int k = count(random); k > 0; --k) {
      if (joint(random) == 0) text += ' ';
      text += words[pick(random)];
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(ExtractSpans, AgreeWithExtractAllAndWithTheScanOfEveryPosition) {
  for (const std::string& text : boundary_texts()) {
    // In a block of exactly its size, so a sanitizer build sees any read past the end.
    const auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    const std::string_view input(bytes.get(), text.size());
    const auto plain = extract_spans(input, pt_br());
    const auto whole = extract_spans(input, pt_br(), ScanOptions{true});
    ASSERT_EQ(plain, extract_spans_reference(input, pt_br())) << testing::PrintToString(text);
    ASSERT_EQ(whole, extract_spans_reference(input, pt_br(), ScanOptions{true})) << testing::PrintToString(text);
    std::vector<HumanDateExpr> exprs;
    for (const PhraseSpan& s : plain) exprs.push_back(s.expr);
    ASSERT_EQ(exprs, extract_all(input, pt_br())) << testing::PrintToString(text);
    for (const PhraseSpan& s : whole) {
      // Each whole-word span is a phrase on its own, between non-word characters.
      EXPECT_FALSE(word_character_before(input, s.start)) << testing::PrintToString(text);
      EXPECT_FALSE(word_character_at(input, s.end)) << testing::PrintToString(text);
      auto alone = parse(input.substr(s.start, s.end - s.start), pt_br());
      ASSERT_TRUE(alone.has_value()) << testing::PrintToString(text);
      EXPECT_EQ(*alone, s.expr);
    }
  }
}

TEST(WordCharacters, Table) {
  struct {
    char32_t code_point;
    bool word;
  } const cases[] = {
      {U'a', true},       {U'Z', true},       {U'0', true},           {U'_', true},          {U' ', false},
      {U'-', false},      {U'.', false},      {U'\u00e3', true},      {U'\u00e7', true},     {U'\u0301', true},
      {U'\u00bd', true},  {U'\u2160', true},  {U'\u0436', true},      {U'\u4e2d', true},     {U'\u00a0', false},
      {U'\u00b7', false}, {U'\u2019', false}, {U'\U0001F600', false}, {U'\U00020000', true}, {U'\ufffd', false},
      {0x10FFFF, false},  {0x110000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_word_character(c.code_point), c.word) << static_cast<unsigned>(c.code_point);
  }
  EXPECT_FALSE(word_character_unicode_version().empty());
}

TEST(Utf8, DecodesForwardsAndBackwards) {
  const std::string_view text = "a\u00e7\u20ac\U0001F600";
  const std::size_t ends[] = {1, 3, 6, 10};
  const char32_t points[] = {U'a', U'\u00e7', U'\u20ac', U'\U0001F600'};
  std::size_t start = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(utf8::decode_at(text, start).code_point, points[i]);
    EXPECT_EQ(utf8::decode_at(text, start).length, ends[i] - start);
    EXPECT_EQ(utf8::decode_before(text, ends[i]).code_point, points[i]);
    EXPECT_EQ(utf8::decode_before(text, ends[i]).length, ends[i] - start);
    start = ends[i];
  }
  // Cut short or stray: one byte of U+FFFD, whichever way it is read.
  const std::string_view broken("\xe2\x82x\x80", 4);
  EXPECT_EQ(utf8::decode_at(broken, 0).code_point, utf8::kReplacementCharacter);
  EXPECT_EQ(utf8::decode_at(broken, 0).length, 1u);
  EXPECT_EQ(utf8::decode_before(broken, 2).code_point, utf8::kReplacementCharacter);
  EXPECT_EQ(utf8::decode_before(broken, 4).code_point, utf8::kReplacementCharacter);
  EXPECT_EQ(utf8::decode_before(broken, 3).code_point, U'x');
}

// Ill-formed sequences shaped like characters: overlong forms (the classic
// way around a check of bytes), surrogates encoded in UTF-8, and values past
// U+10FFFF. Each byte of them is one character of U+FFFD, forwards and
// backwards, as for any other invalid byte.
TEST(Utf8, OverlongSurrogateAndTooLargeFormsAreInvalid) {
  // clang-format off
  const std::string_view cases[] = {
      // Overlong: 'a', NUL and the largest value of each shorter form.
      std::string_view("\xc1\xa1"), std::string_view("\xc0\x80", 2), std::string_view("\xc1\xbf"),
      std::string_view("\xe0\x80\x80"), std::string_view("\xe0\x81\xa1"), std::string_view("\xe0\x9f\xbf"),
      std::string_view("\xf0\x80\x80\x80"), std::string_view("\xf0\x80\x81\xa1"),
      std::string_view("\xf0\x8f\xbf\xbf"),
      // Surrogates, U+D800 to U+DFFF.
      std::string_view("\xed\xa0\x80"), std::string_view("\xed\xad\xbf"), std::string_view("\xed\xbf\xbf"),
      // Past U+10FFFF: U+110000, the largest four-byte value, and leads F5 to FF.
      std::string_view("\xf4\x90\x80\x80"), std::string_view("\xf7\xbf\xbf\xbf"),
      std::string_view("\xf5\x80\x80\x80"), std::string_view("\xf8\x88\x80\x80\x80"),
      std::string_view("\xfc\x84\x80\x80\x80\x80"), std::string_view("\xfe"), std::string_view("\xff"),
  };
  // clang-format on
  for (const std::string_view bytes : cases) {
    const std::string shown = testing::PrintToString(std::string(bytes));
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
      EXPECT_EQ(utf8::decode_at(bytes, pos).code_point, utf8::kReplacementCharacter) << shown << " at " << pos;
      EXPECT_EQ(utf8::decode_at(bytes, pos).length, 1u) << shown << " at " << pos;
      EXPECT_EQ(utf8::decode_before(bytes, pos + 1).code_point, utf8::kReplacementCharacter) << shown;
      EXPECT_EQ(utf8::decode_before(bytes, pos + 1).length, 1u) << shown << " before " << pos + 1;
    }
    EXPECT_EQ(utf8::valid_length(bytes), std::nullopt) << shown;
    // No word character either way, so a phrase beside them is a whole word.
    const std::string text = std::string(bytes) + "hoje" + std::string(bytes);
    EXPECT_EQ(spans_of(text, true),
              std::to_string(bytes.size()) + "-" + std::to_string(bytes.size() + 4) + " NamedDay{Today}")
        << shown;
  }
  // The first and last values of each form, either side of the gaps, decode.
  const struct {
    std::string_view bytes;
    char32_t code_point;
  } valid[] = {
      {"\xc2\x80", 0x80},       {"\xdf\xbf", 0x7FF},      {"\xe0\xa0\x80", 0x800},       {"\xed\x9f\xbf", 0xD7FF},
      {"\xee\x80\x80", 0xE000}, {"\xef\xbf\xbf", 0xFFFF}, {"\xf0\x90\x80\x80", 0x10000}, {"\xf4\x8f\xbf\xbf", 0x10FFFF},
  };
  for (const auto& v : valid) {
    EXPECT_EQ(utf8::decode_at(v.bytes, 0).code_point, v.code_point) << testing::PrintToString(std::string(v.bytes));
    EXPECT_EQ(utf8::decode_at(v.bytes, 0).length, v.bytes.size());
    EXPECT_EQ(utf8::decode_before(v.bytes, v.bytes.size()).code_point, v.code_point);
    EXPECT_EQ(utf8::valid_length(v.bytes), 1u);
  }
}

}  // namespace
}  // namespace datafala

namespace datafala {
namespace {

// Texts of 1 to 64 KB with a phrase across every boundary at which the scan
// reads its next batch of masks (16 blocks of 64 bytes) and across block
// boundaries in between: the fast scans of both grammars find what the
// scans of every position find.
TEST(LongTexts, PhrasesAcrossEveryMaskReload) {
  // clang-format off
  const char* filler[] = {"texto ", "ação ", "\u00e9 ", "aqui ", "consegue ", "\U0001F600 ", "quando ", "x",
                          "\n", "1234 ", "ter ", "se "};
  const char* phrases[] = {"pr\u00f3xima sexta", "depois de amanh\u00e3", "em 12 dias", "Sexta que vem",
                           "dia 20/12", "primeira segunda-feira de mar\u00e7o", "ontem", "17/03/2025"};
  // clang-format on
  const LocaleParser& exact = *get_locale("pt-BR");
  const DayGrammar& everyday = *get_everyday_locale("pt-BR");
  std::mt19937 random(64);
  for (const std::size_t size : {1100u, 4096u, 16384u, 65536u}) {
    for (const std::size_t boundary_step : {64u, 1024u}) {
      std::string text;
      std::size_t next_boundary = boundary_step;
      std::size_t phrase = 0;
      while (text.size() < size) {
        const std::string_view p = phrases[phrase % std::size(phrases)];
        // Put the phrase so that it starts 1 to p.size() - 1 bytes before the boundary.
        const std::size_t before = 1 + random() % (p.size() - 1);
        while (text.size() + before < next_boundary) text += filler[random() % std::size(filler)];
        if (text.size() + before > next_boundary) text.resize(next_boundary - before);
        text += " ";
        text += p;
        text += " ";
        ++phrase;
        next_boundary += boundary_step;
      }
      // Cutting the filler may leave a broken character: the scans take any bytes.
      EXPECT_EQ(extract_all(text, exact), extract_all_reference(text, exact)) << size;
      for (const bool whole : {false, true}) {
        EXPECT_EQ(extract_spans(text, exact, ScanOptions{whole}),
                  extract_spans_reference(text, exact, ScanOptions{whole}))
            << size << " " << whole;
        EXPECT_EQ(extract_spans(text, everyday, ScanOptions{whole}),
                  extract_spans_reference(text, everyday, ScanOptions{whole}))
            << size << " " << whole;
      }
      EXPECT_GE(extract_spans(text, everyday, ScanOptions{true}).size(), phrase / 2) << size;
    }
  }
}

}  // namespace
}  // namespace datafala

namespace datafala {
namespace {

#include "../../fuzz/word_character_ranges.inc"

// The fuzz targets judge whole words by the generator's second form of the
// table, plain ranges; both forms name the same characters.
TEST(WordCharacters, TableAndRangesAgreeOnEveryCodePoint) {
  std::size_t range = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    while (range < std::size(kWordCharacterRanges) && kWordCharacterRanges[range][1] < c) ++range;
    const bool in_range = range < std::size(kWordCharacterRanges) && kWordCharacterRanges[range][0] <= c;
    ASSERT_EQ(is_word_character(c), in_range) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace datafala
