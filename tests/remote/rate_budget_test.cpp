// The budget that paces the MQTT state: a burst, then one an interval, on
// times the test gives.

#include "remote/rate_budget.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(RateBudget, ABurstThenOneAnIntervalAndNoMoreThanTheBurstSaved) {
  RateBudget budget(3, 100ms);
  const RateBudget::Clock::time_point t0 = RateBudget::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.Take(t0)) << i;
  EXPECT_FALSE(budget.Take(t0));
  EXPECT_EQ(budget.NextAt(), t0 + 100ms);
  EXPECT_FALSE(budget.Take(t0 + 99ms));
  EXPECT_TRUE(budget.Take(t0 + 100ms));
  EXPECT_FALSE(budget.Take(t0 + 150ms));
  EXPECT_EQ(budget.NextAt(), t0 + 200ms);
  // A long quiet saves the burst, not more.
  const RateBudget::Clock::time_point later = t0 + 1h;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.Take(later)) << i;
  EXPECT_FALSE(budget.Take(later));
}

}  // namespace
