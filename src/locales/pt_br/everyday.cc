#include "everyday.h"

#include <array>
#include <bit>
#include <cstring>

#include "../../lib/combinators/rule_choice.h"
#include "../../lib/folding.h"
#include "../../lib/masked_scan.h"
#include "../../lib/word_characters.h"
#include "everyday_grammar.h"
#include "phrase_filter.h"
#include "phrase_starts.h"

namespace datafala::locales::pt_br {
namespace detail::everyday {
namespace {

constexpr OpeningTrieOf<kEverydayOpenings> kTrie(kEverydayOpenings);

// The choice as a scan asks for it: whether a phrase begins here, and no
// failure of a rule reported.
ParseResult<DayExpr> choose_from(TextCursor& cursor, std::size_t start, std::uint32_t openings) {
  return datafala::choose_from<kEverydayRules, ChoiceFailure::kBacktrack>(cursor, start, openings);
}

// The start filter's classes, from every way of writing the opening forms:
// for each form, the bytes its first kFilterBytes bytes may be, in any case
// (ORed with 0x20, as the kernel reads them) and with the form's accents or
// without them. A form whose characters end before that lets any byte
// follow (a non-word character or the end of the text); so does a
// separator run, which may be longer than one byte.
// A form of a table that kEverydayFollowers says must go on to a word is
// followed by a separator run and then, where the filter still reads, by
// that word's first character (or more of the run). The digits are
// left alone: a date's marks and the indicators follow them too.
struct Spellings {
  FilterClasses f;
  std::size_t group = 0;
  std::uint32_t next = 0;  // the classes of OpeningFollowers the next word may begin with

  // A separator's first byte at `pos`, and with `next` what follows it.
  constexpr void separator_then_word(NibbleSets& sets, std::size_t pos) {
    for (const unsigned char b : {' ', '\t', '\n', '\r', '\xc2'}) sets.add(pos, b | 0x20);
    if (pos + 1 >= kFilterBytes) return;
    for (const unsigned char b : {' ', '\t', '\n', '\r', '\xc2', '\xa0'}) sets.add(pos + 1, b | 0x20);
    FilterClasses::add_word_initials(sets, pos + 1, next);
    sets.add(pos + 1, 0xC3 | 0x20);  // a letter with an accent, whichever it is
    for (std::size_t p = pos + 2; p < kFilterBytes; ++p) sets.add_every_byte(p);
  }

  // The characters of `form` from byte k at byte position `pos` of a spelling.
  constexpr void spell(std::string_view form, std::size_t k, std::size_t pos) {
    if (pos >= kFilterBytes) return;
    NibbleSets& sets = f.sets[group];
    if (k == form.size()) {
      if (next != 0) {
        separator_then_word(sets, pos);
        return;
      }
      for (std::size_t p = pos; p < kFilterBytes; ++p) sets.add_every_byte(p);
      return;
    }
    const auto c = static_cast<unsigned char>(form[k]);
    if (c == ' ') {
      for (const unsigned char b : {' ', '\t', '\n', '\r', '\xc2'}) sets.add(pos, b | 0x20);
      for (std::size_t p = pos + 1; p < kFilterBytes; ++p) sets.add_every_byte(p);
      return;
    }
    if (c < 0x80) {
      sets.add(pos, c | 0x20);
      spell(form, k + 1, pos + 1);
      return;
    }
    // An accented letter, C3 xx: as written, or its base letter.
    const auto accent = static_cast<unsigned char>(form[k + 1]);
    sets.add(pos, 0xC3 | 0x20);
    if (pos + 1 < kFilterBytes) sets.add(pos + 1, accent | 0x20);
    spell(form, k + 2, pos + 2);
    sets.add(pos, static_cast<unsigned char>(folding::kLatin1Letters[accent - 0x80]));
    spell(form, k + 2, pos + 1);
  }

  constexpr Spellings() {
    for (std::size_t t = 0; t < kOpeningTableCount; ++t) {
      const OpeningTable& table = kEverydayOpeningsWritten[t];
      next = t != kOpenDigit && ((kEverydayFollowers.need_word >> t) & 1u) != 0 ? kEverydayFollowers.first_classes(t)
                                                                                : 0;
      for (std::size_t i = 0; i < table.count; ++i) {
        // Grouped by their first two characters folded, the digits
        // together.
        const std::string_view form = table.forms[i];
        if (form[0] >= '0' && form[0] <= '9') {
          group = f.group('0');
        } else {
          const auto folded = folding::fold<kMaxFormBytes>(form);
          const std::string_view key = folded.view();
          group = f.group(static_cast<std::uint16_t>(static_cast<unsigned char>(key[0]) << 8 |
                                                     static_cast<unsigned char>(key.size() > 1 ? key[1] : 0)));
        }
        spell(form, 0, 0);
      }
    }
    f.merge(2 * kNibbleClassBits, true);
  }
};

constexpr FilterClasses kEverydayGroups = Spellings().f;
constexpr NibbleClasses kEverydayClasses = nibble_classes(kEverydayGroups);
constexpr NibbleClasses kEverydayMoreClasses = nibble_classes(kEverydayGroups, kNibbleClassBits);
// The shortest phrases are two bytes: "hj", "6a". Sixteen classes: the
// everyday openings begin with many more letters than the exact ones.
constexpr StartFilter kEverydayFilter{kEverydayClasses,      any_byte_classes(kEverydayClasses),    2, 0x20,
                                      &kEverydayMoreClasses, any_byte_classes(kEverydayMoreClasses)};

}  // namespace

namespace {

// What the walk needs of each byte: its folded character's class in the
// trie, and what kind of byte it is.
enum class ByteKind : std::uint8_t {
  Word,       // an ASCII letter, digit or "_"
  Other,      // any other ASCII byte but a separator
  Separator,  // space, tab, line feed, carriage return
  Slow,       // any other byte: a letter, a no-break space, anything else
};
struct WalkByte {
  std::uint8_t trie_class;
  ByteKind kind;
};

constexpr std::array<WalkByte, 256> kWalkBytes = [] {
  std::array<WalkByte, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = {0, ByteKind::Slow};
  for (unsigned b = 0; b < 128; ++b) {
    const auto f = static_cast<unsigned char>(folding::ascii_lower(static_cast<unsigned char>(b)));
    const bool separator = b == ' ' || b == '\t' || b == '\n' || b == '\r';
    const bool word = (f >= 'a' && f <= 'z') || (b >= '0' && b <= '9') || b == '_';
    t[b] = {kTrie.byte_class[separator ? ' ' : f], separator ? ByteKind::Separator
                                                   : word    ? ByteKind::Word
                                                             : ByteKind::Other};
  }
  return t;
}();

// The first four folded characters of every opening form, as a table: a
// cheap test that turns away, before the walk, most of the candidates that
// the start filter lets through but no form begins at (its classes are few
// and merged, so "que", "não", "do ", "sempre" pass them). A character's
// class: a letter, a digit, a separator run, or anything else (a mark,
// another script, the end of the text). The walk takes a form only whole,
// so after a shorter form comes a separator or anything else; after a form
// of two characters and a separator, the first character of a word that
// may follow it ("de 2025", not "de novo").
class OpeningPrefixes {
 public:
  static constexpr std::size_t kOther = 0, kDigit = 27, kSeparator = 28, kClasses = 29;
  static constexpr std::uint32_t kAny = (std::uint32_t{1} << kClasses) - 1;
  static constexpr std::uint32_t kWordEnd = std::uint32_t{1} << kSeparator | std::uint32_t{1} << kOther;

  constexpr OpeningPrefixes() {
    for (std::size_t t = 0; t < kOpeningTableCount; ++t) {
      const OpeningTable& table = kEverydayOpenings[t];
      const std::uint32_t next = ((kEverydayFollowers.need_word >> t) & 1u) != 0 ? kEverydayFollowers.first_classes(t)
                                                                                 : kAny;
      for (std::size_t i = 0; i < table.count; ++i) add(table.forms[i], next);
    }
  }

  // Whether no opening form begins at p, which has four bytes of text, by
  // the test of may_open read without a branch; false where may_open must
  // decide (a byte that is not ASCII, two separators in a row) and at a
  // digit.
  bool turned_away(const unsigned char* p) const {
    const FourBytes t = four_bytes(p);
    return t.decided & !t.open;
  }

  // Whether some opening form may begin at `pos`: a superset of the walk
  // and of the followers it tests.
  bool may_open(std::string_view text, std::size_t pos) const {
    if (pos + 4 <= text.size()) {
      const FourBytes t = four_bytes(reinterpret_cast<const unsigned char*>(text.data()) + pos);
      if (t.decided) return t.open;
    }
    std::size_t c[4];
    for (std::size_t k = 0; k < 4; ++k) {
      c[k] = kOther;
      if (pos >= text.size()) continue;
      const auto b = static_cast<unsigned char>(text[pos]);
      if (b < 0x80) {
        c[k] = kAscii[b];
        pos += c[k] == kSeparator ? folding::separators_at(text, pos) : 1;
      } else if (const std::size_t run = folding::separators_at(text, pos); run != 0) {
        c[k] = kSeparator;
        pos += run;
      } else {
        const folding::Folded f = folding::fold_at(text, pos);
        c[k] = kAscii[static_cast<unsigned char>(f.c)];
        pos += f.length;
      }
      if (k == 0 && c[0] == kDigit) return true;  // the digits are tested by themselves
      if (k == 1 && row_[c[0] * kClasses + c[1]] == 0) return false;
    }
    return ((fourth_[row_[c[0] * kClasses + c[1]]][c[2]] >> c[3]) & 1u) != 0;
  }

 private:
  static constexpr std::array<std::uint8_t, 128> kAscii = [] {
    std::array<std::uint8_t, 128> t{};
    for (char l = 'a'; l <= 'z'; ++l) {
      t[static_cast<unsigned char>(l)] = static_cast<std::uint8_t>(1 + (l - 'a'));
      t[static_cast<unsigned char>(l - 32)] = static_cast<std::uint8_t>(1 + (l - 'a'));
    }
    for (char d = '0'; d <= '9'; ++d) t[static_cast<unsigned char>(d)] = kDigit;
    for (const char s : {' ', '\t', '\n', '\r'}) t[static_cast<unsigned char>(s)] = kSeparator;
    return t;
  }();
  static constexpr std::size_t kMaxRows = 256;

  // The test of four ASCII bytes with no two separators in a row, a
  // character each, read without a branch (`decided`); a digit opens, as
  // the digits are tested by themselves.
  struct FourBytes {
    bool decided;
    bool open;
  };
  FourBytes four_bytes(const unsigned char* p) const {
    std::uint32_t word = 0;
    std::memcpy(&word, p, 4);
    const std::size_t c0 = kAscii[word & 0x7F], c1 = kAscii[(word >> 8) & 0x7F];
    const std::size_t c2 = kAscii[(word >> 16) & 0x7F], c3 = kAscii[(word >> 24) & 0x7F];
    const bool two_separators = ((c0 == kSeparator) & (c1 == kSeparator)) | ((c1 == kSeparator) & (c2 == kSeparator)) |
                                ((c2 == kSeparator) & (c3 == kSeparator));
    const bool open = (c0 == kDigit) | (((fourth_[row_[c0 * kClasses + c1]][c2] >> c3) & 1u) != 0);
    const bool decided = ((word & 0x80808080u) == 0) & !two_separators;
    return {decided, open};
  }

  static constexpr std::size_t class_of(char c) { return kAscii[static_cast<unsigned char>(c)]; }

  // Characters k of `form` (folded): their class, or those that may stand
  // past the form's end.
  static constexpr std::uint32_t classes_at(std::string_view form, std::size_t k, std::uint32_t next) {
    if (k < form.size()) return std::uint32_t{1} << class_of(form[k]);
    if (k == form.size()) return kWordEnd;
    // Past a separator after the form: the next word, for a form of two.
    return form.size() == 2 ? next : kAny;
  }

  constexpr void add(std::string_view form, std::uint32_t next) {
    for (std::size_t a = 0; a < kClasses; ++a) {
      if (((classes_at(form, 0, next) >> a) & 1u) == 0) continue;
      for (std::size_t b = 0; b < kClasses; ++b) {
        if (((classes_at(form, 1, next) >> b) & 1u) == 0) continue;
        std::uint8_t& row = row_[a * kClasses + b];
        if (row == 0) {
          if (rows_ == kMaxRows) throw "too many pairs of first characters for OpeningPrefixes";
          row = static_cast<std::uint8_t>(rows_++);
        }
        for (std::size_t c = 0; c < kClasses; ++c) {
          if (((classes_at(form, 2, next) >> c) & 1u) == 0) continue;
          // What follows a form that ends at the third character: a
          // separator, then the next word, or anything else.
          fourth_[row][c] |= form.size() == 2 && c == kSeparator ? next
                             : form.size() == 2                  ? kAny
                                                                 : classes_at(form, 3, next);
        }
      }
    }
  }

  std::array<std::uint8_t, kClasses * kClasses> row_{};  // 0: no form begins so
  std::array<std::array<std::uint32_t, kClasses>, kMaxRows> fourth_{};
  std::size_t rows_ = 1;
};

constexpr OpeningPrefixes kOpeningPrefixes;

// What kEverydayFollowers keeps of the tables `matched`, whose forms end
// at `pos`.
std::uint32_t followed_at(std::string_view text, std::size_t pos, std::uint32_t matched) {
  const std::size_t run = pos < text.size() ? folding::separators_at(text, pos) : 0;
  if (run == 0 || pos + run >= text.size()) return kEverydayFollowers.unfollowed(matched);
  std::size_t at = pos + run;
  char folded[3] = {0, 0, 0};
  for (std::size_t k = 0; k < 3 && at < text.size(); ++k) {
    const folding::Folded f = folding::fold_at(text, at);
    folded[k] = f.c;
    at += f.length;
  }
  return kEverydayFollowers.followed_by(matched, folded[0], folded[1], folded[2]);
}

// Whether the digits at `pos` go on as a phrase that opens with digits
// may: to a date's mark and a digit ("17/3"; with "-" or "." the year
// too, "1-3-2025", "1.3.2025") or a letter ("23/set", "2-Out"), to an indicator ("2ª", "6a", "1º", "1o",
// "1°"), or to a word that kEverydayFollowers lets follow digits ("3
// dias", "17 de março").
// No phrase opens with more digits than a count has: a longer run is turned
// away after that many, so that every position of a long run of digits
// costs the same.
bool digits_followed(std::string_view text, std::size_t pos) {
  constexpr std::size_t kMostDigits = 20;
  const auto digit_at = [text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  std::size_t end = pos;
  while (digit_at(end)) {
    if (++end - pos > kMostDigits) return false;
  }
  if (end == text.size()) return false;
  const auto b = static_cast<unsigned char>(text[end]);
  // "23/set/2020", "2-Out": a month's abbreviation.
  if ((b == '/' || b == '-') && end + 1 < text.size() && (text[end + 1] | 0x20) >= 'a' &&
      (text[end + 1] | 0x20) <= 'z') {
    return true;
  }
  if (b == '/') return digit_at(end + 1);
  if (b == '-' || b == '.') {
    std::size_t month = end + 1;
    while (digit_at(month) && month - end <= 2) ++month;
    return month > end + 1 && month < text.size() && text[month] == text[end] && digit_at(month + 1);
  }
  if (b == 'a' || b == 'A' || b == 'o' || b == 'O' || b == 0xC2) return true;
  return followed_at(text, end, opens(kOpenDigit)) != 0;
}

// With kFollowed, tables whose forms are not followed as kEverydayFollowers
// lets them be are left out.
template <bool kFollowed>
std::uint32_t openings_at(std::string_view text, std::size_t pos) {
  using Trie = decltype(kTrie);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint32_t digit = pos < size && p[pos] >= '0' && p[pos] <= '9' ? opens(kOpenDigit) : 0;
  if constexpr (kFollowed) {
    if (digit != 0 && !digits_followed(text, pos)) digit = 0;
  }
  const std::uint8_t separator_class = kTrie.byte_class[' '];
  // Rules match their opening words whole, so the tables that count are
  // those of the forms passed where the next character is no word
  // character (or the form ends in a full stop, which ends a word itself).
  std::uint32_t whole = 0;
  std::size_t at = 0;
  bool after_stop = false;
  while (pos < size) {
    const WalkByte w = kWalkBytes[p[pos]];
    std::size_t k = w.trie_class;
    std::size_t length = 1;
    bool word = w.kind == ByteKind::Word;
    if (w.kind == ByteKind::Separator) {
      length = folding::separators_at(text, pos);
    } else if (w.kind == ByteKind::Slow) {
      if (const std::size_t run = folding::separators_at(text, pos); run != 0) {
        k = separator_class;
        length = run;
      } else {
        const folding::Folded f = folding::fold_at(text, pos);
        k = kTrie.byte_class[static_cast<unsigned char>(f.c)];
        length = f.length;
        word = f.c != 0 || word_character_at(text, pos);
      }
    }
    if (!word || after_stop) {
      std::uint32_t matched = kTrie.reached[at / Trie::kClasses].matched;
      if constexpr (kFollowed) {
        // A table that needs a next word is tested where its own form
        // ends; the forms that end above this node were tested there.
        if (const std::uint32_t need = matched & kEverydayFollowers.need_word; need != 0) {
          matched = (matched & ~need) | followed_at(text, pos, need & kTrie.ends[at / Trie::kClasses]);
        }
      }
      whole |= matched;
    }
    const std::size_t child = kTrie.step[at + k];
    if (child == 0) return whole | digit;
    at = child;
    after_stop = p[pos] == '.';
    pos += length;
  }
  const std::uint32_t matched = kTrie.reached[at / Trie::kClasses].matched;
  return whole | (kFollowed ? kEverydayFollowers.unfollowed(matched) : matched) | digit;
}

// The scan over the candidates with the walk and the choice inlined into
// its loop: most candidates end in the walk, without a call.
bool scan_text_with(const DayGrammar& grammar, std::string_view text, bool whole_words, DaySink& sink) {
  using datafala::detail::Attempt;
  TextCursor cursor(text);
  const auto attempt = [text, &cursor](std::size_t pos, std::size_t& end, DayExpr& expr) {
    if (!kOpeningPrefixes.may_open(text, pos)) return Attempt::kMiss;
    const std::uint32_t openings = openings_at<true>(text, pos);
    if (openings == 0) return Attempt::kMiss;
    cursor.restore(pos);
    auto result = choose_from(cursor, pos, openings);
    if (!result) return result.error().is_backtrack() ? Attempt::kMiss : Attempt::kDrop;
    end = cursor.position();
    expr = std::move(*result);
    return Attempt::kFound;
  };
  return datafala::detail::scan_into(text, whole_words, grammar, attempt, sink, everyday_refine_candidates);
}

}  // namespace

std::uint32_t everyday_openings_at(std::string_view text, std::size_t pos) { return openings_at<false>(text, pos); }

void everyday_refine_candidates(std::string_view text, std::size_t block_start, std::uint64_t* masks,
                                std::size_t count) {
  datafala::detail::refine_candidates(text, block_start, masks, count, 4,
                                      [](const unsigned char* p) { return kOpeningPrefixes.turned_away(p); });
}

std::uint32_t everyday_scan_openings_at(std::string_view text, std::size_t pos) { return openings_at<true>(text, pos); }

const StartFilter& everyday_start_filter() { return kEverydayFilter; }

}  // namespace detail::everyday

ParseResult<DayExpr> EverydayBrazilianPortugueseParser::parse_at(TextCursor& cursor) const {
  const std::uint32_t openings = detail::everyday::everyday_openings_at(cursor.input(), cursor.position());
  if (openings == 0) return backtrack();
  return detail::everyday::choose_from(cursor, cursor.position(), openings);
}

ParseResult<DayExpr> EverydayBrazilianPortugueseParser::scan_at(TextCursor& cursor) const {
  const std::uint32_t openings = detail::everyday::everyday_scan_openings_at(cursor.input(), cursor.position());
  if (openings == 0) return backtrack();
  return detail::everyday::choose_from(cursor, cursor.position(), openings);
}

bool EverydayBrazilianPortugueseParser::scan_text(std::string_view text, bool whole_words, DaySink& sink) const {
  return detail::everyday::scan_text_with(*this, text, whole_words, sink);
}

std::uint64_t EverydayBrazilianPortugueseParser::phrase_start_mask(std::string_view text,
                                                                   std::size_t block_start) const {
  std::uint64_t mask = 0;
  detail::filter_blocks(detail::everyday::kEverydayFilter, false, text, block_start, &mask, 1);
  return mask;
}

void EverydayBrazilianPortugueseParser::phrase_start_masks(std::string_view text, std::size_t block_start,
                                                           std::uint64_t* out, std::size_t count) const {
  detail::filter_blocks(detail::everyday::kEverydayFilter, false, text, block_start, out, count);
}

void EverydayBrazilianPortugueseParser::whole_word_start_masks(std::string_view text, std::size_t block_start,
                                                               std::uint64_t* out, std::size_t count) const {
  detail::filter_blocks(detail::everyday::kEverydayFilter, true, text, block_start, out, count);
}

}  // namespace datafala::locales::pt_br
