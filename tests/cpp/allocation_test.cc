// Heap allocations made by the core, counted through a replaced global
// operator new. Trying and rejecting alternatives must not allocate: the
// scan of a text drops a failure at almost every character.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "test_support.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// These deletes free what the operator new above took from malloc; gcc's
// check that new and delete match sees only the names, once inlined into
// the tests (with optimisation and the sanitizers), and would refuse them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace datafala {
namespace {

using testing_support::date;
using testing_support::pt_br;

// Number of allocations made while `f` runs.
template <class F>
long allocations_during(F f) {
  const long before = g_allocations.load(std::memory_order_relaxed);
  f();
  return g_allocations.load(std::memory_order_relaxed) - before;
}

TEST(Allocations, CounterSeesAnAllocation) {
  EXPECT_EQ(allocations_during([] { ::operator delete(::operator new(8)); }), 1);
  EXPECT_GE(allocations_during([] { (void)ParseFailure::backtrack().with_cause(Cause{"x"}); }), 1);
}

TEST(Allocations, FailuresWithoutDetailsAreFree) {
  EXPECT_EQ(allocations_during([] {
              ParseFailure b = ParseFailure::backtrack();
              ParseFailure c = ParseFailure::cut();
              (void)b.take_details();
              (void)c;
            }),
            0);
  EXPECT_LE(sizeof(ParseFailure), 2 * sizeof(void*));
}

TEST(Allocations, FailedAttemptsOfTheGrammarAreFree) {
  for (const std::string_view input :
       {"", "xyz", "ontem", "esta xyz", "pr\u00f3xima xyz", "pr\u00f3xima", "em 3 semanas", "daqui a 3 dias",
        "primeira segunda-feira do mar\u00e7o", "Hoje", "\u00e7\u00e3o"}) {
    bool matched = true;
    EXPECT_EQ(allocations_during([&] {
                TextCursor cursor(input);
                matched = pt_br().parse_at(cursor).has_value();
              }),
              0)
        << input;
    EXPECT_FALSE(matched) << input;
  }
}

TEST(Allocations, ParseIsFreeWhetherItAcceptsOrRejects) {
  for (const std::string_view input :
       {"hoje", "em 3 dias", "pr\u00f3xima sexta", "primeira segunda-feira de mar\u00e7o", "ontem", "hoje!",
        "pr\u00f3xima feira", "segunda-feira de mar\u00e7o"}) {
    EXPECT_EQ(allocations_during([&] { (void)parse(input, pt_br()); }), 0) << input;
  }
}

TEST(Allocations, ScanningTextWithoutPhrasesIsFree) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "nenhuma data por perto, s\u00f3 texto \u00e7\u00e3o \U0001F600 ";
  std::string_view view = text;
  std::size_t found = 1;
  const long count = allocations_during([&] { found = extract_all(view, pt_br()).size(); });
  EXPECT_EQ(found, 0u);
  EXPECT_EQ(count, 0);
}

TEST(Allocations, ResolutionIsFree) {
  const CalendarDate now = date(2024, 3, 15);
  EXPECT_EQ(allocations_during([&] {
              (void)relative_to(NamedDay::Tomorrow, now);
              (void)relative_to(InNDays{3000000000}, now);
              (void)relative_to(NextWeekWeekday{Weekday::Friday}, now);
              (void)relative_to(OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 4}, now);
            }),
            0);
}

}  // namespace
}  // namespace datafala
