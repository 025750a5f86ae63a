// openings.h: the first words of a grammar's rules, matched in one walk.
//
// A grammar whose rules each open with a word from a fixed table can find,
// for every such table at once, the form that the table's ordered choice
// would pick at a position: a trie over all the forms of all the tables is
// walked once from that position, each byte read once, and the deepest
// form of each table passed on the way is the one it picks. That holds
// because in a table whose longer forms come first (`longer_forms_first`),
// of the forms that match at one place (each a prefix of the next) the
// first in table order is the longest. The rules then go on from the end of
// their own table's form, and a rule none of whose tables matched is known
// to fail before it is tried.
//
// `plain_openings` finds the same by the definition, one literal after
// another in table order; the standalone rules and the tests use it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "word_table.h"

namespace datafala {

inline constexpr std::size_t kMaxOpeningForms = 64;

// One word table as the first step of rules, its forms in matching order.
struct OpeningTable {
  std::array<std::string_view, kMaxOpeningForms> forms{};
  std::size_t count = 0;
  // The rules go on past a form only after a space or tab (their next step
  // is a separator, or they fall back to another opening table without it).
  bool separator_follows = false;

  constexpr void add(std::string_view form) { forms[count++] = form; }
};

template <class V, std::size_t N>
constexpr OpeningTable opening_table(const WordTable<V, N>& table, bool separator_follows) {
  static_assert(N <= kMaxOpeningForms, "an opening table has more forms than kMaxOpeningForms: raise it");
  OpeningTable t;
  for (const auto& form : table.forms) t.add(form.text);
  t.separator_follows = separator_follows;
  return t;
}

// The bit of opening table `table` in a rule's `opens_with`.
constexpr std::uint32_t opens(std::size_t table) { return std::uint32_t{1} << table; }

// Per opening table, the form that its ordered choice picks at a position.
template <std::size_t T>
struct Openings {
  static_assert(T <= 32);
  std::uint32_t matched = 0;  // bit t: a form of table t matched
  std::array<std::uint8_t, T> length{};
  std::array<std::uint8_t, T> form{};  // index into the table's forms

  constexpr bool has(std::size_t t) const { return (matched >> t) & 1u; }
  constexpr void set(std::size_t t, std::size_t form_index, std::size_t bytes) {
    matched |= std::uint32_t{1} << t;
    form[t] = static_cast<std::uint8_t>(form_index);
    length[t] = static_cast<std::uint8_t>(bytes);
  }
};

// The definition: in each table of `which` (a bit per table), the first
// form in order that the text begins with.
template <std::size_t T>
constexpr Openings<T> plain_openings(std::string_view rest, const std::array<OpeningTable, T>& tables,
                                     std::uint32_t which) {
  Openings<T> o;
  for (std::size_t t = 0; t < T; ++t) {
    if (((which >> t) & 1u) == 0) continue;
    for (std::size_t i = 0; i < tables[t].count; ++i) {
      if (rest.starts_with(tables[t].forms[i])) {
        o.set(t, i, tables[t].forms[i].size());
        break;
      }
    }
  }
  return o;
}

// What may follow the forms of the opening tables whose rules all go on,
// past a separator run, to another word ("em" to a count, "próxima" to a
// weekday): by the first three characters of that word, the tables that
// it may follow. A scan drops such a table where its form is followed
// otherwise, before any rule is tried; a grammar's parse keeps every
// table, so that the scans that try every position check these lists.
//
// A character is a class: a lower-case ASCII letter, any digit, or
// anything else (a separator, a mark, a byte of another script, the end
// of the text).
struct OpeningFollowers {
  static constexpr std::size_t kClasses = 28;
  static constexpr std::size_t kDigit = 27;
  // Pairs of first characters that some next word begins with, and one
  // more for those that none does.
  static constexpr std::size_t kMaxPairs = 128;

  // By a table, not by comparisons: the scan asks at candidates whose next
  // characters are letters, digits and marks in no order a branch predicts.
  static constexpr std::array<std::uint8_t, 256> kClassOf = [] {
    std::array<std::uint8_t, 256> c{};
    for (char l = 'a'; l <= 'z'; ++l) c[static_cast<unsigned char>(l)] = static_cast<std::uint8_t>(1 + (l - 'a'));
    for (char d = '0'; d <= '9'; ++d) c[static_cast<unsigned char>(d)] = kDigit;
    return c;
  }();
  static constexpr std::size_t class_of(char c) { return kClassOf[static_cast<unsigned char>(c)]; }

  std::uint32_t need_word = 0;  // bit t: every rule that opens with table t goes on to a word
  // By the first two characters' classes, a row of `third` (0: none).
  std::array<std::uint8_t, kClasses * kClasses> pair{};
  // By the third character's class, the tables.
  std::array<std::array<std::uint32_t, kClasses>, kMaxPairs> third{};
  std::size_t pairs = 1;

  // A next word that begins as `word` does: its first three characters,
  // or all of a shorter word and then no letter or digit.
  constexpr void add_word(std::size_t table, std::string_view word) {
    const std::size_t first = class_of(word[0]);
    if (word.size() == 1) {
      for (std::size_t c = 0; c < kClasses; ++c) allow(table, first, 0, c);
    } else {
      allow(table, first, class_of(word[1]), word.size() == 2 ? 0 : class_of(word[2]));
    }
  }
  // A count in digits: a digit and then anything.
  constexpr void add_digits(std::size_t table) {
    for (std::size_t second = 0; second < kClasses; ++second) {
      for (std::size_t c = 0; c < kClasses; ++c) allow(table, kDigit, second, c);
    }
  }

  // Of the tables `matched` whose forms end just before a separator run
  // and a word that begins with the characters `first`, `second` and
  // `third_char` (0 past the end of the text), those that may be followed
  // so.
  constexpr std::uint32_t followed_by(std::uint32_t matched, char first, char second, char third_char) const {
    const std::size_t row = pair[class_of(first) * kClasses + class_of(second)];
    return matched & (~need_word | third[row][class_of(third_char)]);
  }
  // Those that may end where no separator run and word follow.
  constexpr std::uint32_t unfollowed(std::uint32_t matched) const { return matched & ~need_word; }

  // The classes (a bit each) of the first characters that a next word
  // after a form of `table` may begin with.
  constexpr std::uint32_t first_classes(std::size_t table) const {
    std::uint32_t classes = 0;
    for (std::size_t first = 0; first < kClasses; ++first) {
      for (std::size_t second = 0; second < kClasses; ++second) {
        for (const std::uint32_t tables : third[pair[first * kClasses + second]]) {
          if ((tables >> table) & 1u) classes |= std::uint32_t{1} << first;
        }
      }
    }
    return classes;
  }

 private:
  constexpr void allow(std::size_t table, std::size_t first, std::size_t second, std::size_t third_class) {
    need_word |= std::uint32_t{1} << table;
    std::uint8_t& row = pair[first * kClasses + second];
    if (row == 0) {
      if (pairs == kMaxPairs) throw "more pairs of first characters than kMaxPairs: raise it";
      row = static_cast<std::uint8_t>(pairs++);
    }
    third[row][third_class] |= std::uint32_t{1} << table;
  }
};

// Each form of `words` as a next word that may follow opening table
// `opening`: the forms as written for a WordTable (the exact grammar reads
// them so), folded for a table that keeps them folded (`folded(i)`).
template <class Words>
constexpr void add_followers(OpeningFollowers& f, std::size_t opening, const Words& words) {
  if constexpr (requires { words.folded(std::size_t{0}); }) {
    for (std::size_t i = 0; i < words.count; ++i) f.add_word(opening, words.folded(i));
  } else {
    for (const auto& form : words.forms) f.add_word(opening, form.text);
  }
}

// Every rule of `rules` opens with some of `table_count` opening tables
// (its `opens_with`, a bit per table), and every table opens some rule.
template <class Rules>
constexpr bool rules_use_every_opening_table(const Rules& rules, std::size_t table_count) {
  std::uint32_t used = 0;
  for (const auto& r : rules) {
    if (r.opens_with == 0) return false;
    used |= r.opens_with;
  }
  return used == (std::uint32_t{1} << table_count) - 1;
}

// Number of trie nodes below the root that `tables` need.
template <std::size_t T>
constexpr std::size_t opening_trie_nodes(const std::array<OpeningTable, T>& tables) {
  // Distinct non-empty prefixes of the forms.
  std::array<std::string_view, 2048> seen{};
  std::size_t n = 0;
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      for (std::size_t len = 1; len <= table.forms[i].size(); ++len) {
        const std::string_view prefix = table.forms[i].substr(0, len);
        bool found = false;
        for (std::size_t k = 0; k < n && !found; ++k) found = seen[k] == prefix;
        if (!found) seen[n++] = prefix;
      }
    }
  }
  return n;
}

// Number of distinct bytes in the forms of `tables`.
template <std::size_t T>
constexpr std::size_t opening_form_bytes(const std::array<OpeningTable, T>& tables) {
  std::array<bool, 256> seen{};
  std::size_t n = 0;
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      for (const char c : table.forms[i]) {
        const auto b = static_cast<unsigned char>(c);
        if (!seen[b]) ++n;
        seen[b] = true;
      }
    }
  }
  return n;
}

// The trie over the forms of T tables, with N nodes below the root (node
// 0) and B distinct bytes. A step is one lookup, `step[node][class of the
// byte]`, without a search among edges, so the walk's only branch is the
// one that ends it; 0 there means no edge (no edge leads to the root).
// As a node is reached by one path only, what the walk has found once it
// stops at a node is fixed: `reached[n]`, worked out here, so the walk
// itself only follows edges.
template <std::size_t T, std::size_t N, std::size_t B>
struct OpeningTrie {
  using Node = std::conditional_t<(N < 256), std::uint8_t, std::uint16_t>;
  static_assert((N + 1) * std::bit_ceil(B + 1) <= 65536, "the opening trie's steps are 16-bit offsets");
  // Class 0 stands for every byte that no form holds.
  static constexpr std::size_t kClasses = std::bit_ceil(B + 1);

  std::array<std::uint8_t, 256> byte_class{};
  // next[node][class] as offsets into this flat array (node * kClasses), so
  // that a step is one addition and one load.
  std::array<std::uint16_t, (N + 1) * kClasses> step{};
  // By node, then by the stop of each node (see walk_step).
  std::array<Openings<T>, 2 * (N + 1)> reached{};
  // The tables some of whose forms end at the node itself, not above it.
  std::array<std::uint32_t, N + 1> ends{};

  constexpr explicit OpeningTrie(const std::array<OpeningTable, T>& tables) {
    std::size_t classes = 0;
    for (const OpeningTable& table : tables) {
      for (std::size_t i = 0; i < table.count; ++i) {
        for (const char c : table.forms[i]) {
          auto& k = byte_class[static_cast<unsigned char>(c)];
          if (k == 0) k = static_cast<std::uint8_t>(++classes);
        }
      }
    }
    // A parent is made before its children, so `reached` can be filled in
    // node order afterwards.
    std::array<std::array<Node, kClasses>, N + 1> next{};
    std::array<Node, N + 1> parent{};
    std::array<std::uint8_t, N + 1> depth{};
    std::array<Openings<T>, N + 1> ends_here{};
    std::size_t nodes = 0;
    for (std::size_t t = 0; t < T; ++t) {
      for (std::size_t i = 0; i < tables[t].count; ++i) {
        const std::string_view form = tables[t].forms[i];
        std::size_t node = 0;
        for (const char c : form) {
          Node& child = next[node][byte_class[static_cast<unsigned char>(c)]];
          if (child == 0) {
            child = static_cast<Node>(++nodes);
            parent[child] = static_cast<Node>(node);
            depth[child] = static_cast<std::uint8_t>(depth[node] + 1);
          }
          node = child;
        }
        // A form repeated in one table: the first copy is the one picked.
        if (!ends_here[node].has(t)) ends_here[node].set(t, i, form.size());
      }
    }
    for (std::size_t n = 0; n <= N; ++n) {
      for (std::size_t c = 0; c < kClasses; ++c)
        step[n * kClasses + c] = static_cast<std::uint16_t>(next[n][c] * kClasses);
    }
    // Deeper forms of a table replace shallower ones: the longest match.
    for (std::size_t k = 1; k <= N; ++k) {
      ends[k] = ends_here[k].matched;
      reached[k] = reached[parent[k]];
      for (std::size_t t = 0; t < T; ++t) {
        if (ends_here[k].has(t)) reached[k].set(t, ends_here[k].form[t], depth[k]);
      }
    }
    make_stops();
  }

  // The first steps of a walk are taken without a branch: a scan walks
  // from positions where most walks stop within them, at a depth no branch
  // predicts.
  static constexpr std::size_t kBranchFreeSteps = 4;

  // The openings at the start of `rest`.
  const Openings<T>& walk(std::string_view rest) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
    std::size_t at = 0;  // a node or a stop, times kClasses
    std::size_t i = 0;
    if (rest.size() >= kBranchFreeSteps) {
      for (; i < kBranchFreeSteps; ++i) at = walk_step[at + byte_class[p[i]]];
    }
    for (; i < rest.size() && at < kStops; ++i) at = walk_step[at + byte_class[p[i]]];
    return reached[at / kClasses];
  }

 private:
  // The walk's steps: `step`, but where a node has no edge the step goes
  // to that node's stop, N + 1 nodes further on, which every step leaves
  // where it is and whose openings are the node's.
  static constexpr std::size_t kStops = (N + 1) * kClasses;
  static_assert(2 * kStops <= 65536, "the opening trie's walk steps are 16-bit offsets");
  std::array<std::uint16_t, 2 * kStops> walk_step{};

  constexpr void make_stops() {
    for (std::size_t n = 0; n <= N; ++n) {
      const std::size_t stop = kStops + n * kClasses;
      for (std::size_t c = 0; c < kClasses; ++c) {
        const std::uint16_t child = step[n * kClasses + c];
        walk_step[n * kClasses + c] = child != 0 ? child : static_cast<std::uint16_t>(stop);
        walk_step[stop + c] = static_cast<std::uint16_t>(stop);
      }
      reached[N + 1 + n] = reached[n];
    }
  }
};

// The trie for a constant list of tables.
template <const auto& kTables>
using OpeningTrieOf = OpeningTrie<std::size(kTables), opening_trie_nodes(kTables), opening_form_bytes(kTables)>;

}  // namespace datafala
