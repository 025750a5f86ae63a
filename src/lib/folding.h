// folding.h: matching words whatever their case and accents.
//
// A word is written in lower case with its accents ("amanhã") and matches
// the text in any case, with those accents or without any: "Amanhã",
// "AMANHÃ", "amanha", but not "ámanha" (`match_written`). Case is folded
// for ASCII letters and for the letters of Latin-1 (À to Þ against à to
// þ, without × and ÷).
//
// A folded character is a letter without case or accent: the base letter
// of a Latin-1 letter, an ASCII letter in lower case; other ASCII bytes
// fold to themselves and any other character to 0, which no word holds.
// `match_at` compares a folded word ("amanha") with the text's folded
// characters, so it takes any accents.
//
// A space in a word stands for a run of separators: spaces, tabs, line
// feeds, carriage returns and no-break spaces. Offsets stay those of the
// text as written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace datafala::folding {

struct Folded {
  char c;               // 0: no letter a word holds
  std::uint8_t length;  // bytes of the text it stands for, at least 1
};

// U+00C0 to U+00FF (the second byte of C3 xx, less 0x80) folded.
inline constexpr std::array<char, 64> kLatin1Letters = [] {
  std::array<char, 64> t{};
  // C0..DF and E0..FF; D7 (×) and F7 (÷) are no letters.
  constexpr char upper[] =
      "aaaaaaaceeeeiiii"
      "dnooooo\0ouuuuyt\0";
  constexpr char lower[] =
      "aaaaaaaceeeeiiii"
      "dnooooo\0ouuuuyty";
  static_assert(sizeof(upper) == 33 && sizeof(lower) == 33);
  for (std::size_t i = 0; i < 32; ++i) {
    t[i] = upper[i];
    t[32 + i] = lower[i];
  }
  t[0x1F] = 's';  // ß
  return t;
}();

constexpr char ascii_lower(unsigned char b) { return static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b); }

// The folded character at `pos` (< text.size()).
constexpr Folded fold_at(std::string_view text, std::size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return {ascii_lower(b), 1};
  if (b == 0xC3 && pos + 1 < text.size()) {
    const auto t = static_cast<unsigned char>(text[pos + 1]);
    if (t >= 0x80 && t <= 0xBF) return {kLatin1Letters[t - 0x80], 2};
  }
  return {0, 1};
}

// The separator run at `pos`: its length in bytes, 0 when none begins there.
constexpr std::size_t separators_at(std::string_view text, std::size_t pos) {
  std::size_t n = pos;
  while (n < text.size()) {
    const auto b = static_cast<unsigned char>(text[n]);
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') {
      ++n;
    } else if (b == 0xC2 && n + 1 < text.size() && static_cast<unsigned char>(text[n + 1]) == 0xA0) {
      n += 2;
    } else {
      break;
    }
  }
  return n - pos;
}

// The bytes of `text` from `pos` that the folded `word` matches, or 0 when
// it does not match there. A space in `word` matches a separator run.
constexpr std::size_t match_at(std::string_view text, std::size_t pos, std::string_view word) {
  std::size_t at = pos;
  for (const char w : word) {
    if (at >= text.size()) return 0;
    if (w == ' ') {
      const std::size_t n = separators_at(text, at);
      if (n == 0) return 0;
      at += n;
      continue;
    }
    const Folded f = fold_at(text, at);
    if (f.c != w) return 0;
    at += f.length;
  }
  return at - pos;
}

// The bytes of `text` from `pos` that `word` (lower case, with its accents)
// matches in any case, with its accents or without them; 0 when it does
// not match there. A space in `word` matches a separator run.
constexpr std::size_t match_written(std::string_view text, std::size_t pos, std::string_view word) {
  std::size_t at = pos;
  for (std::size_t k = 0; k < word.size();) {
    const auto w = static_cast<unsigned char>(word[k]);
    if (w == ' ') {
      const std::size_t n = at < text.size() ? separators_at(text, at) : 0;
      if (n == 0) return 0;
      at += n;
      ++k;
      continue;
    }
    if (at >= text.size()) return 0;
    const auto b = static_cast<unsigned char>(text[at]);
    if (w < 0x80) {
      if (static_cast<unsigned char>(ascii_lower(b)) != w) return 0;
      ++at;
      ++k;
      continue;
    }
    // An accented letter of the word, C3 xx: the same letter in either case,
    // or its base letter.
    const auto accent = static_cast<unsigned char>(word[k + 1]);
    if (b == 0xC3 && at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) | 0x20) == accent &&
        static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0xBF) {
      at += 2;
    } else if (ascii_lower(b) == kLatin1Letters[accent - 0x80]) {
      ++at;
    } else {
      return 0;
    }
    k += 2;
  }
  return at - pos;
}

// `word` folded: lower case, accents dropped (for words written with them).
template <std::size_t N>
struct FoldedWord {
  std::array<char, N> bytes{};
  std::size_t size = 0;
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <std::size_t N = 32>
constexpr FoldedWord<N> fold(std::string_view word) {
  FoldedWord<N> out;
  for (std::size_t i = 0; i < word.size();) {
    const Folded f = fold_at(word, i);
    out.bytes[out.size++] = f.c;
    i += f.length;
  }
  return out;
}

}  // namespace datafala::folding
