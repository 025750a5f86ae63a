// The shortcuts of the pt-BR grammar checked against the plain definitions:
//  - the entry walks a trie of the opening words once and skips the rules
//    none of whose opening tables matched; the walk must find what the
//    tables' ordered choices find, and the entry must agree with the
//    ordered choice of the declared rules at every position of a text;
//  - the text scan jumps to the positions the block masks of
//    `phrase_starts_in_block` let through;
//    a phrase must begin only at such a position, and `extract_all` must
//    agree with `extract_all_reference`, which tries every position.
// The texts are built from the grammar's words, their near misses and other
// characters, by a fixed-seed generator, so every run checks the same texts.
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lib/combinators/word_table.h"
#include "lib/phrase_candidates.h"
#include "lib/word_characters.h"
#include "locales/pt_br/grammar.h"
#include "locales/pt_br/phrase_filter.h"
#include "locales/pt_br/phrase_starts.h"
#include "pt_br_weekday_forms.h"
#include "test_support.h"

namespace datafala::locales::pt_br::detail {
namespace {

using testing_support::extracted;
using testing_support::pt_br;

// The first position >= from that the block masks let through, or the end:
// where the text scan tries the grammar next (the library's own search).
std::size_t next_phrase_start(std::string_view text, std::size_t from) {
  return datafala::detail::PhraseCandidates(text, pt_br()).next(from);
}

// The entry as the plain ordered choice of the declared rules, each
// standalone: its opening tables matched form by form, in table order.
ParseResult<HumanDateExpr> reference_entry(TextCursor& cursor) {
  const std::size_t start = cursor.position();
  for (std::size_t i = 0;; ++i) {
    cursor.restore(start);
    auto result = kRules[i].attempt(cursor, plain_openings_at(cursor, kRules[i].opens_with));
    if (result || !result.error().is_backtrack() || i + 1 == kRuleCount) return result;
  }
}

// The outcome of one attempt, for comparison.
std::string attempt(ParseResult<HumanDateExpr> result, const TextCursor& cursor) {
  const std::string at = " at " + std::to_string(cursor.position());
  if (result) return to_string(*result) + at;
  return "fail" + at + testing_support::unusual(result.error());
}

std::vector<std::string> vocabulary() {
  // clang-format off
  std::vector<std::string> words = {
      // Named days and their near misses.
      "hoje", "amanh\u00e3", "depois de amanh\u00e3", "depois", "de", "Hoje", "hoj", "amanha",
      // In N days.
      "em", "daqui", "dia", "dias", "3", "007", "18446744073709551616", "um", "dez", "dezessete",
      "quatorze", "tr\u00eas", "tres", "vinte",
      // Weekday rules.
      "esta", "essa", "este", "esse", "est", "pr\u00f3xima", "proxima", "pr\u00f3ximo", "proximo",
      "pr\u00f3x.", "prox.", "pr\u00f3x", "prox", "pr\u00f3", "pro", "Pr\u00f3xima", "s\u00e1", "qu",
      // Ordinals and months.
      "primeira", "primeiro", "segundo", "terceira", "terceiro", "quarto", "quinto", "mar\u00e7o", "mar",
      "dez.", "jan",
      // Other characters.
      "x", "e", "m", ".", ",", "-", "\u00e7\u00e3o", "\u20ac", "\U0001F600", "\u00a0", "\n", "\t",
  };
  // clang-format on
  for (const auto& form : testing_forms::kWeekdayForms) words.emplace_back(form.text);
  return words;
}

std::vector<std::string> generated_texts() {
  const std::vector<std::string> words = vocabulary();
  std::mt19937 random(20240315);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> count(1, 24);
  std::uniform_int_distribution<int> joint(0, 5);
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const int n = count(random);
    for (int k = 0; k < n; ++k) {
      switch (joint(random)) {
        case 0: break;  // words run together
        case 1: text += '\t'; break;
        case 2: text += "  "; break;
        default: text += ' '; break;
      }
      text += words[pick(random)];
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = generated_texts();
  return all;
}

// A copy of `text` in a heap block of exactly its size, so that a sanitizer
// build reports any read past its end (a std::string has spare room there).
class ExactCopy {
 public:
  explicit ExactCopy(std::string_view text) : bytes_(new char[text.size()]), size_(text.size()) {
    if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

// The character boundaries of valid UTF-8 text, the end included.
std::vector<std::size_t> boundaries(std::string_view text) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  out.push_back(text.size());
  return out;
}

std::string describe(const Openings& o) {
  std::string out;
  for (std::size_t t = 0; t < kOpeningTableCount; ++t) {
    if (!o.has(t)) continue;
    out += std::to_string(t) + ":" + std::string(kOpeningTables[t].forms[o.form[t]]) + "/" +
           std::to_string(o.length[t]) + " ";
  }
  return out;
}

TEST(PtBrOpenings, TheWalkFindsWhatEachTablesChoiceFinds) {
  constexpr std::uint32_t kAll = (std::uint32_t{1} << kOpeningTableCount) - 1;
  std::vector<std::string> inputs = texts();
  // Every form, whole and cut short, so each node of the trie is reached.
  for (const OpeningTable& table : kOpeningTables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      for (std::size_t n = 0; n <= table.forms[i].size(); ++n) {
        inputs.emplace_back(table.forms[i].substr(0, n));
        inputs.push_back(std::string(table.forms[i].substr(0, n)) + "x");
      }
    }
  }
  for (const std::string& input : inputs) {
    const ExactCopy copy(input);
    const std::string_view text = copy.view();
    for (std::size_t p = 0; p <= text.size(); ++p) {
      ASSERT_EQ(describe(openings_at(text.substr(p))), describe(plain_openings(text.substr(p), kOpeningTables, kAll)))
          << "at " << p << " of " << testing::PrintToString(input);
    }
  }
}

// The filter's capacity is checked where the words are declared. A word
// with a new first byte (a ninth) shares a class with others and is let
// through; more pairs of first bytes than the classes hold, or a form of
// two bytes with nothing required after it, is refused at compile time.
constexpr std::array<OpeningTable, kOpeningTableCount> with_named_days(std::initializer_list<std::string_view> forms) {
  auto tables = kOpeningTables;
  for (const std::string_view form : forms) tables[kNamedDayWords].add(form);
  return tables;
}
constexpr bool lets_through(const NibbleClasses& c, std::string_view s) {
  std::uint8_t bits = 0xFF;
  for (std::size_t p = 0; p < kFilterBytes; ++p) {
    const auto b = static_cast<unsigned char>(s[p]);
    bits &= c.low[p][b & 15] & c.high[p][b >> 4];
  }
  return bits != 0;
}
static_assert(fits_nibble_filter(kOpeningTables));
static_assert(fits_nibble_filter(with_named_days({"ontem"})));
static_assert(lets_through(nibble_classes(FilterClasses(with_named_days({"ontem"}))), "onte"));
static_assert(!lets_through(kNibbleClasses, "onte"));
static_assert(!fits_nibble_filter(with_named_days({"ontem", "anteontem", "ultimo", "breve"})));
static_assert(!fits_nibble_filter(with_named_days({"ho"})));

// Every form of the grammar passes the filter tables (with a separator
// after a two-byte form).
TEST(PhraseStarts, TheTablesLetEveryOpeningFormThrough) {
  for (const OpeningTable& table : kOpeningTables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      const std::string form = std::string(table.forms[i]) + " x";
      EXPECT_TRUE(lets_through(kNibbleClasses, form)) << form;
    }
  }
}

TEST(PtBrEntry, AgreesWithThePlainOrderedChoiceEverywhere) {
  int phrases = 0;
  for (const std::string& text : texts()) {
    for (const std::size_t p : boundaries(text)) {
      TextCursor fast(text, p);
      TextCursor plain(text, p);
      const std::string a = attempt(pt_br().parse_at(fast), fast);
      const std::string b = attempt(reference_entry(plain), plain);
      ASSERT_EQ(a, b) << "at " << p << " of " << testing::PrintToString(text);
      phrases += a.starts_with("fail") ? 0 : 1;
    }
  }
  EXPECT_GT(phrases, 1000);  // the texts do hold phrases
}

// The scan's entry runs each rule by its steps instead of its attempt, and
// turns away the openings that kFollowers says no rule goes on from; it
// must find every phrase the entry finds, ending at the same place, and
// fail only where the entry fails.
TEST(PtBrEntry, TheScansEntryFindsWhatTheEntryFinds) {
  int failures_after_an_opening = 0;
  for (const std::string& text : texts()) {
    for (const std::size_t p : boundaries(text)) {
      TextCursor full(text, p);
      TextCursor scan(text, p);
      auto parsed = pt_br().parse_at(full);
      auto scanned = pt_br().scan_at(scan);
      if (parsed) {
        ASSERT_EQ(attempt(std::move(scanned), scan), attempt(std::move(parsed), full))
            << "at " << p << " of " << testing::PrintToString(text);
      } else {
        ASSERT_FALSE(scanned) << "at " << p << " of " << testing::PrintToString(text);
        ASSERT_TRUE(scanned.error().is_backtrack());
        failures_after_an_opening += openings_at(std::string_view(text).substr(p)).matched != 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(failures_after_an_opening, 1000);
}

TEST(PhraseStarts, EveryPhraseBeginsWhereTheFilterLetsThrough) {
  for (const std::string& text : texts()) {
    for (const std::size_t p : boundaries(text)) {
      TextCursor cursor(text, p);
      if (pt_br().parse_at(cursor)) {
        ASSERT_TRUE(may_start_phrase(text, p)) << "at " << p << " of " << testing::PrintToString(text);
      }
    }
  }
}

// The masks must lead the scan to exactly the first position that the
// scalar test accepts, from any starting byte.
TEST(PhraseStarts, NextPhraseStartIsTheFirstPositionTheScalarTestAccepts) {
  std::vector<std::string> inputs = texts();
  // Long runs so that the blocks of the wide scan and their ends are crossed.
  for (int pad = 0; pad < 70; ++pad) {
    inputs.push_back(std::string(static_cast<std::size_t>(pad), 'x') + "hoje" + std::string(40, 'x'));
    inputs.push_back(std::string(static_cast<std::size_t>(pad), 'x') + "em");
    inputs.push_back(std::string(static_cast<std::size_t>(pad), 'x') + "em\t");
  }
  for (const std::string& input : inputs) {
    const ExactCopy copy(input);
    const std::string_view text = copy.view();
    std::size_t expected = text.size();
    for (std::size_t from = text.size() + 1; from-- > 0;) {
      if (from + 3 <= text.size() && may_start_phrase(text, from)) expected = from;
      ASSERT_EQ(next_phrase_start(text, from), expected) << "from " << from << " of " << testing::PrintToString(text);
    }
  }
}

// The block masks that the text scan reads must mark exactly the positions
// that the scalar test accepts, in full blocks and in the last, short one.
TEST(PhraseStarts, BlockMasksMarkExactlyThePositionsTheScalarTestAccepts) {
  SCOPED_TRACE("kernel " + std::string(phrase_starts_kernel()));
  std::vector<std::string> inputs = texts();
  for (int pad = 0; pad < 140; pad += 3) {
    inputs.push_back(std::string(static_cast<std::size_t>(pad), 'x') + "seg" + std::string(70, 'y') + "em ");
  }
  for (const std::string& input : inputs) {
    const ExactCopy copy(input);
    const std::string_view text = copy.view();
    for (std::size_t block = 0; block < text.size(); block += 64) {
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < 64 && block + i < text.size(); ++i) {
        if (may_start_phrase(text, block + i)) expected |= std::uint64_t{1} << i;
      }
      ASSERT_EQ(phrase_starts_in_block(text, block), expected)
          << "block " << block << " of " << testing::PrintToString(text);
    }
  }
}

// The vector kernels are compiled in by the target's macros; a build that
// lost one would still pass the checks above, on the scalar loop alone.
TEST(PhraseStarts, FullBlocksRunTheTargetsVectorKernel) {
#if defined(__aarch64__)
  EXPECT_EQ(phrase_starts_kernel(), "neon");
#elif defined(__x86_64__)
  EXPECT_EQ(phrase_starts_kernel(), __builtin_cpu_supports("avx2") ? "avx2" : "scalar");
#else
  EXPECT_EQ(phrase_starts_kernel(), "scalar");
#endif
}

// Many blocks at once give what one block at a time gives, blocks past the
// end included, from any first block and for any number of blocks.
TEST(PhraseStarts, MasksOfManyBlocksAreThoseOfEachBlock) {
  std::vector<std::string> inputs;
  for (int pad = 0; pad < 300; pad += 7) {
    inputs.push_back(std::string(static_cast<std::size_t>(pad), 'x') + "em 3 dias, seg" +
                     std::string(static_cast<std::size_t>(pad % 67), 'y') + "hoje esta sexta em ");
  }
  inputs.push_back(texts()[0] + texts()[1] + texts()[2] + texts()[3] + texts()[4]);
  for (const std::string& input : inputs) {
    const ExactCopy copy(input);
    const std::string_view text = copy.view();
    for (std::size_t first = 0; first <= text.size() + 64; first += 64) {
      for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{16}}) {
        std::vector<std::uint64_t> masks(count, ~std::uint64_t{0});
        phrase_starts_in_blocks(text, first, masks.data(), count);
        for (std::size_t k = 0; k < count; ++k) {
          const std::size_t block = first + 64 * k;
          const std::uint64_t expected = block < text.size() ? phrase_starts_in_block(text, block) : 0;
          ASSERT_EQ(masks[k], expected) << "block " << block << " of " << count << " from " << first << " of "
                                        << testing::PrintToString(input);
        }
      }
    }
  }
}

// The whole-word masks leave out only positions just after a word
// character, and keep every other position of the plain masks; the
// whole-word scan over them finds what the scan of every position finds.
TEST(PhraseStarts, WholeWordMasksDropOnlyPositionsAfterAWordCharacter) {
  std::vector<std::string> inputs = texts();
  for (int pad = 0; pad < 140; pad += 5) {
    inputs.push_back(std::string(static_cast<std::size_t>(pad), ' ') + "\u00e7seg \u00d7sexta \u00c9hoje 3em " +
                     std::string(static_cast<std::size_t>(pad % 61), 'a') + "Qua .qua");
  }
  for (const std::string& input : inputs) {
    const ExactCopy copy(input);
    const std::string_view text = copy.view();
    for (std::size_t block = 0; block < text.size(); block += 64) {
      std::uint64_t whole = 0;
      whole_word_starts_in_blocks(text, block, &whole, 1);
      const std::uint64_t plain = phrase_starts_in_block(text, block);
      ASSERT_EQ(whole & ~plain, 0u) << "block " << block << " of " << testing::PrintToString(input);
      for (std::size_t i = 0; i < 64 && block + i < text.size(); ++i) {
        if (((plain >> i) & 1u) != 0 && !word_character_before(text, block + i)) {
          ASSERT_TRUE((whole >> i) & 1u) << "at " << block + i << " of " << testing::PrintToString(input);
        }
      }
    }
    const ScanOptions whole_words{true};
    ASSERT_EQ(extract_spans(text, pt_br(), whole_words), extract_spans_reference(text, pt_br(), whole_words))
        << testing::PrintToString(input);
  }
}

TEST(PhraseStarts, Edges) {
  EXPECT_EQ(next_phrase_start("", 0), 0u);
  EXPECT_EQ(next_phrase_start("se", 0), 2u);  // shorter than any phrase
  EXPECT_EQ(next_phrase_start("seg", 0), 0u);
  EXPECT_EQ(next_phrase_start("xseg", 0), 1u);
  EXPECT_EQ(next_phrase_start("xseg", 2), 4u);
  EXPECT_EQ(next_phrase_start("xseg", 4), 4u);
  EXPECT_EQ(next_phrase_start("xxem", 0), 4u);  // "em" needs its separator
  EXPECT_EQ(next_phrase_start("xxem 3", 0), 2u);
  EXPECT_EQ(next_phrase_start("xxem\t3", 0), 2u);
  EXPECT_EQ(next_phrase_start("xxem  3", 0), 2u);  // the separator run goes on
  EXPECT_EQ(next_phrase_start("xxemx", 0), 5u);
  // After "em" and a separator, a count must begin: no count begins with a
  // capital, and the end of the text ends none.
  EXPECT_EQ(next_phrase_start("xxem X", 0), 6u);
  EXPECT_EQ(next_phrase_start("xxem ", 0), 5u);
  EXPECT_EQ(next_phrase_start("\u00e7\u00e3o pr\u00f3", 0), 6u);  // a near miss still passes
  EXPECT_FALSE(may_start_phrase("Hoje", 0));
  EXPECT_FALSE(may_start_phrase("ho", 0));
  EXPECT_TRUE(may_start_phrase("hoje", 0));
  EXPECT_TRUE(may_start_phrase("seg", 0));  // a whole form at the end of the text
  EXPECT_TRUE(may_start_phrase("em 3", 0));
  EXPECT_TRUE(may_start_phrase("em dez", 0));
  // A longer form cut short by the end of the text passes only as far as
  // the filter looks.
  EXPECT_EQ(may_start_phrase("hoj", 0), kFilterBytes == 3);
}

TEST(ExtractAll, AgreesWithTheScanOfEveryPosition) {
  for (const std::string& input : texts()) {
    const ExactCopy copy(input);
    ASSERT_EQ(extract_all(copy.view(), pt_br()), extract_all_reference(copy.view(), pt_br()))
        << testing::PrintToString(input);
  }
}

// One phrase after fillers of every length, so that it falls at every place
// of the wide scan's blocks; the fillers hold near misses of the filter.
TEST(ExtractAll, FindsAPhraseAtEveryOffset) {
  const std::string_view phrases[] = {
      "hoje",           "depois de amanh\u00e3",     "em 3 dias",   "daqui dez dias", "sex", "esta sexta",
      "pr\u00f3x. dom", "terceiro s\u00e1b. de set", "amanh\u00e3",
  };
  // clang-format off
  const std::string_view expected[] = {
      "NamedDay{Today}", "NamedDay{DayAfterTomorrow}", "InNDays{3}", "InNDays{10}",
      "ThisWeekWeekday{Friday}", "ThisWeekWeekday{Friday}", "NextWeekWeekday{Sunday}",
      "OrdinalWeekdayOfMonth{September, Saturday, 2}", "NamedDay{Tomorrow}",
  };
  // clang-format on
  const std::string_view fillers[] = {"x", "esx", "\u00e7\u00e3o ", "pr\u00f3 ", "em\u00a0", "\U0001F600"};
  for (std::size_t i = 0; i < std::size(phrases); ++i) {
    for (const std::string_view filler : fillers) {
      for (int n = 0; n < 70; ++n) {
        std::string text;
        for (int k = 0; k < n; ++k) text += filler;
        const std::string before = text;
        text += phrases[i];
        text += " ";
        text += before;
        ASSERT_EQ(extracted(ExactCopy(text).view()), expected[i]) << testing::PrintToString(text);
      }
    }
  }
}

}  // namespace
}  // namespace datafala::locales::pt_br::detail
