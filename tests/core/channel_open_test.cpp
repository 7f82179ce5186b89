// The open of a channel that nobody offers, on both backends (Wine offers no virtual channels).

#include <gtest/gtest.h>

#include <future>

#include "core/channel/rdt_channel.h"
#include "tests/support/test_machine.h"
#include "tv/platform/named_mutex.h"

namespace tv {
namespace {

TEST(ChannelOpen, NobodyOffersTheChannel) {
    test::PrepareMachine();
    RDTChannel channel("Tolvane2", {4, 10, 1000});
    testing::internal::CaptureStdout();
    // open answers 0 when every attempt fails; each failed attempt prints its own line before the
    // final summary line, so the captured output fixes both the number of attempts and the order
    // of the messages.
    EXPECT_EQ(channel.open(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "OpenDynamicChannel Channel Open Error\n"
              "RDTChannel::open OpenDynamicChannel error\n");
    // A failed open leaves no handle behind.
    EXPECT_EQ(channel.getHandle(), nullptr);
    // The probe runs on a fresh thread that holds nothing, so an Owned result from the
    // zero-timeout wait means no thread still holds the exchange mutex; the probe releases it
    // again so later tests find it free.
    bool free = std::async(std::launch::async, [] {
                    auto mutex = platform::NamedMutex::Create(kExchangeMutexName);
                    bool owned = mutex && mutex->Wait(0) == platform::MutexWait::Owned;
                    if (owned) {
                        mutex->Release();
                    }
                    return owned;
                }).get();
    EXPECT_TRUE(free) << "the failed open released the mutex";
}

}  // namespace
}  // namespace tv
