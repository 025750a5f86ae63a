// core_bench.cc: bytes per second of the text scan in the core, without
// Python, against memchr over the same buffer.
//
//   datafala_core_bench --corpus=FILE [--corpus=FILE ...] [--benchmark_* flags]
//
// For each corpus file these benchmarks run over the whole file in memory:
//   extract_all/<name>            the scan with the vector filter
//   extract_all_reference/<name>  the plain scan, the grammar at every character
//   memchr_absent/<name>          memchr for 0xFF, a byte no UTF-8 text holds:
//                                 one pass over every byte, the memory-speed floor
//   phrase_start_mask/<name>      the filter alone, one block per call
//   phrase_start_masks/<name>     the filter alone, 16 blocks per call, as the scan asks
//   attempt_rejected/<name>       the grammar at each candidate where it fails,
//   attempt_found/<name>          and at each where it finds a phrase, as the
//                                 scan meets them and tries them (scan_at); time
//                                 per attempt ("per_attempt")
//   exact_spans/<name>            the exact grammar's scan with whole words, as
//                                 find_all(grammar="exact") runs it
//   exact_whole_word_masks/<name> its filter alone with whole words, 16 blocks
//                                 per call
//   everyday_spans/<name>         the everyday grammar's scan with whole words,
//                                 as find_all runs it by default
//   everyday_spans_any/<name>     the same scan without whole words
//   everyday_masks/<name>         its filter alone with whole words, 16 blocks
//                                 per call, as the scan asks
//   everyday_attempt_rejected/<name>, everyday_attempt_found/<name>
//                                 the everyday grammar at each whole-word
//                                 candidate where it fails, and where it finds
// <name> is the file's name without directory and extension. The scans report bytes_per_second and
// the number of phrases found, the filters the number of candidates.

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "lib/datafala.h"

namespace {

struct Corpus {
  std::string name;
  std::string text;
};

// The phrases of the parse benchmarks: the two that the Python benchmark
// times, the longest family, and "qua", the kind of match that fills prose
// (a weekday abbreviation inside "quando").
constexpr const char* kPhrases[] = {"pr\u00f3xima sexta", "hoje", "em 3 dias", "primeira segunda-feira de mar\u00e7o",
                                    "qua"};

// Kept alive for the whole run: the benchmarks refer to them.
std::vector<Corpus> g_corpora;

void scan_fast(benchmark::State& state, const Corpus* corpus) {
  const datafala::LocaleParser& grammar = *datafala::get_locale("pt-BR");
  std::size_t found = 0;
  for (auto _ : state) {
    auto all = datafala::extract_all(corpus->text, grammar);
    found = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
  state.counters["phrases"] = static_cast<double>(found);
}

void scan_reference(benchmark::State& state, const Corpus* corpus) {
  const datafala::LocaleParser& grammar = *datafala::get_locale("pt-BR");
  std::size_t found = 0;
  for (auto _ : state) {
    auto all = datafala::extract_all_reference(corpus->text, grammar);
    found = all.size();
    benchmark::DoNotOptimize(all.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
  state.counters["phrases"] = static_cast<double>(found);
}

void phrase_start_mask(benchmark::State& state, const Corpus* corpus) {
  const datafala::LocaleParser& grammar = *datafala::get_locale("pt-BR");
  const std::string_view text = corpus->text;
  std::size_t candidates = 0;
  for (auto _ : state) {
    candidates = 0;
    for (std::size_t block = 0; block < text.size(); block += 64) {
      candidates += static_cast<std::size_t>(std::popcount(grammar.phrase_start_mask(text, block)));
    }
    benchmark::DoNotOptimize(candidates);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
  state.counters["candidates"] = static_cast<double>(candidates);
}

// The filter 16 blocks a call, as the scans ask; with whole words, the
// whole-word masks.
void masks(benchmark::State& state, const Corpus* corpus, const datafala::PhraseStarts& grammar, bool whole_words) {
  const std::string_view text = corpus->text;
  constexpr std::size_t kBatch = 16;
  std::uint64_t masks[kBatch];
  std::size_t candidates = 0;
  for (auto _ : state) {
    candidates = 0;
    for (std::size_t block = 0; block < text.size(); block += 64 * kBatch) {
      if (whole_words) {
        grammar.whole_word_start_masks(text, block, masks, kBatch);
      } else {
        grammar.phrase_start_masks(text, block, masks, kBatch);
      }
      for (const std::uint64_t m : masks) candidates += static_cast<std::size_t>(std::popcount(m));
    }
    benchmark::DoNotOptimize(candidates);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
  state.counters["candidates"] = static_cast<double>(candidates);
}

void phrase_start_masks(benchmark::State& state, const Corpus* corpus) {
  masks(state, corpus, *datafala::get_locale("pt-BR"), false);
}

void exact_whole_word_masks(benchmark::State& state, const Corpus* corpus) {
  masks(state, corpus, *datafala::get_locale("pt-BR"), true);
}

void everyday_masks(benchmark::State& state, const Corpus* corpus) {
  masks(state, corpus, *datafala::get_everyday_locale("pt-BR"), true);
}

// The candidates that the text scan tries, split by outcome.
struct Attempts {
  std::vector<std::size_t> rejected;
  std::vector<std::size_t> found;
};

// With whole words, the candidates the whole-word masks let through.
template <class Grammar>
Attempts attempts_of(std::string_view text, const Grammar& grammar, bool whole_words) {
  Attempts a;
  std::size_t resume = 0;
  for (std::size_t block = 0; block < text.size(); block += 64) {
    std::uint64_t mask = 0;
    if (whole_words) {
      grammar.whole_word_start_masks(text, block, &mask, 1);
    } else {
      mask = grammar.phrase_start_mask(text, block);
    }
    for (std::uint64_t m = mask; m != 0; m &= m - 1) {
      const std::size_t q = block + static_cast<std::size_t>(std::countr_zero(m));
      if (q < resume) continue;
      datafala::TextCursor cursor(text, q);
      if (grammar.parse_at(cursor)) {
        a.found.push_back(q);
        resume = cursor.position();
      } else {
        a.rejected.push_back(q);
      }
    }
  }
  return a;
}

template <class Grammar>
void attempts(benchmark::State& state, const Corpus* corpus, const Grammar& grammar, bool whole_words, bool found) {
  const Attempts all = attempts_of(corpus->text, grammar, whole_words);
  const std::vector<std::size_t>& positions = found ? all.found : all.rejected;
  for (auto _ : state) {
    for (const std::size_t q : positions) {
      datafala::TextCursor cursor(corpus->text, q);
      auto result = grammar.scan_at(cursor);
      benchmark::DoNotOptimize(result);
    }
  }
  state.counters["attempts"] = static_cast<double>(positions.size());
  state.counters["per_attempt"] = benchmark::Counter(
      static_cast<double>(positions.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void attempt_at(benchmark::State& state, const Corpus* corpus, bool found) {
  attempts(state, corpus, *datafala::get_locale("pt-BR"), false, found);
}

void everyday_attempt_at(benchmark::State& state, const Corpus* corpus, bool found) {
  attempts(state, corpus, *datafala::get_everyday_locale("pt-BR"), true, found);
}

// A grammar's span scan into one vector kept across iterations, as
// find_all's caller-side buffer is.
template <class Grammar, class Span>
void spans_scan(benchmark::State& state, const Corpus* corpus, const Grammar& grammar, bool whole_words) {
  std::vector<Span> spans;
  for (auto _ : state) {
    datafala::extract_spans(corpus->text, grammar, {.whole_words = whole_words}, spans);
    benchmark::DoNotOptimize(spans.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
  state.counters["phrases"] = static_cast<double>(spans.size());
}

void everyday_spans(benchmark::State& state, const Corpus* corpus, bool whole_words) {
  spans_scan<datafala::DayGrammar, datafala::DaySpan>(state, corpus, *datafala::get_everyday_locale("pt-BR"),
                                                      whole_words);
}

void exact_spans(benchmark::State& state, const Corpus* corpus) {
  spans_scan<datafala::LocaleParser, datafala::PhraseSpan>(state, corpus, *datafala::get_locale("pt-BR"), true);
}

void parse_phrase(benchmark::State& state, const char* phrase) {
  const datafala::LocaleParser& grammar = *datafala::get_locale("pt-BR");
  const std::string_view text = phrase;
  for (auto _ : state) {
    auto result = datafala::parse(text, grammar);
    benchmark::DoNotOptimize(result);
  }
}

void memchr_absent(benchmark::State& state, const Corpus* corpus) {
  for (auto _ : state) {
    const void* hit = std::memchr(corpus->text.data(), 0xFF, corpus->text.size());
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus->text.size()));
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// "dir/name.txt" -> "name".
std::string stem(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes our --corpus=FILE arguments out before Google Benchmark sees the rest.
  constexpr std::string_view kCorpusFlag = "--corpus=";
  std::vector<char*> rest;
  std::vector<std::string> paths;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i > 0 && arg.starts_with(kCorpusFlag)) {
      paths.emplace_back(arg.substr(kCorpusFlag.size()));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (paths.empty()) {
    std::cerr << "usage: " << argv[0] << " --corpus=FILE [--corpus=FILE ...] [--benchmark_* flags]\n";
    return 2;
  }
  g_corpora.reserve(paths.size());  // no reallocation: benchmarks keep pointers
  for (const std::string& path : paths) {
    Corpus corpus{stem(path), {}};
    if (!read_file(path, corpus.text)) {
      std::cerr << "cannot read " << path << "\n";
      return 1;
    }
    if (datafala::extract_all(corpus.text, *datafala::get_locale("pt-BR")) !=
        datafala::extract_all_reference(corpus.text, *datafala::get_locale("pt-BR"))) {
      std::cerr << "extract_all and extract_all_reference disagree on " << path << "\n";
      return 1;
    }
    g_corpora.push_back(std::move(corpus));
  }
  for (const Corpus& corpus : g_corpora) {
    benchmark::RegisterBenchmark(("extract_all/" + corpus.name).c_str(), scan_fast, &corpus);
    benchmark::RegisterBenchmark(("extract_all_reference/" + corpus.name).c_str(), scan_reference, &corpus);
    benchmark::RegisterBenchmark(("memchr_absent/" + corpus.name).c_str(), memchr_absent, &corpus);
    benchmark::RegisterBenchmark(("phrase_start_mask/" + corpus.name).c_str(), phrase_start_mask, &corpus);
    benchmark::RegisterBenchmark(("phrase_start_masks/" + corpus.name).c_str(), phrase_start_masks, &corpus);
    benchmark::RegisterBenchmark(("attempt_rejected/" + corpus.name).c_str(), attempt_at, &corpus, false);
    benchmark::RegisterBenchmark(("attempt_found/" + corpus.name).c_str(), attempt_at, &corpus, true);
    benchmark::RegisterBenchmark(("exact_spans/" + corpus.name).c_str(), exact_spans, &corpus);
    benchmark::RegisterBenchmark(("exact_whole_word_masks/" + corpus.name).c_str(), exact_whole_word_masks, &corpus);
    benchmark::RegisterBenchmark(("everyday_spans/" + corpus.name).c_str(), everyday_spans, &corpus, true);
    benchmark::RegisterBenchmark(("everyday_spans_any/" + corpus.name).c_str(), everyday_spans, &corpus, false);
    benchmark::RegisterBenchmark(("everyday_masks/" + corpus.name).c_str(), everyday_masks, &corpus);
    benchmark::RegisterBenchmark(("everyday_attempt_rejected/" + corpus.name).c_str(), everyday_attempt_at, &corpus,
                                 false);
    benchmark::RegisterBenchmark(("everyday_attempt_found/" + corpus.name).c_str(), everyday_attempt_at, &corpus, true);
  }
  for (const char* phrase : kPhrases) {
    benchmark::RegisterBenchmark((std::string("parse/") + phrase).c_str(), parse_phrase, phrase);
  }
  int bench_argc = static_cast<int>(rest.size());
  benchmark::Initialize(&bench_argc, rest.data());
  if (benchmark::ReportUnrecognizedArguments(bench_argc, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
