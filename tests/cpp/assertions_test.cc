// The invariants that assert() guards, in builds with DATAFALA_ASSERTIONS.
#include <gtest/gtest.h>

#include "lib/datafala.h"

namespace datafala {
namespace {

using IntOrNothing = Expected<int, Unit>;  // a comma would split the macro's arguments

TEST(AssertionsDeathTest, ABrokenInvariantStopsTheProgram) {
#ifdef NDEBUG
  GTEST_SKIP() << "built without assertions: configure with -DDATAFALA_ASSERTIONS=ON";
#else
  EXPECT_DEATH(
      {
        TextCursor cursor("hoje");
        cursor.advance(5);
      },
      "bytes <= input_.size\\(\\) - position_");
  EXPECT_DEATH(
      {
        const IntOrNothing failed = Unexpected(Unit{});
        static_cast<void>(failed.value());
      },
      "has_value_");
  EXPECT_DEATH(
      {
        const IntOrNothing succeeded = 3;
        static_cast<void>(succeeded.error());
      },
      "!has_value_");
#endif
}

}  // namespace
}  // namespace datafala
