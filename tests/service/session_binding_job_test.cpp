/*
 * Checks that IsLogonTimeFresh counts a logon time as fresh only while it lies less than 30
 * seconds before or after now, so 29 passes and 30 fails on both sides.
 */
#include "service/session_binding_job.h"

#include <gtest/gtest.h>

#include <limits>

namespace tv::service {
namespace {

TEST(SessionBindingJob, LogonTimeMustBeLessThan30SecondsAway) {
    constexpr int64_t now = 1'700'000'000;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        int64_t logonTime;
        bool fresh;
    } cases[] = {
        {now, true},       {now - 29, true}, {now + 29, true}, {now - 30, false},
        {now + 30, false}, {0, false},       {kMin, false},    {kMax, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsLogonTimeFresh(c.logonTime, now), c.fresh) << c.logonTime;
    }
    // The two extremes against each other, where a plain difference would overflow int64_t, must
    // still come out not fresh.
    EXPECT_FALSE(IsLogonTimeFresh(kMin, kMax));
    EXPECT_FALSE(IsLogonTimeFresh(kMax, kMin));
}

}  // namespace
}  // namespace tv::service
