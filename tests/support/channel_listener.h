#pragma once

// A stand-in peer for one channel of a session of the test machine: listens at
// $TV_MACHINE/channels/S/NAME and, for each request, calls `respond` on a thread of its own.
// Linux only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bounded_thread.h"

namespace tv::test {

class ChannelListener {
  public:
    // What to send back for a request; nothing sends nothing.
    using Respond = std::function<std::optional<std::vector<uint8_t>>(std::vector<uint8_t>)>;

    ChannelListener(uint32_t session, const std::string& name, Respond respond);
    ~ChannelListener();
    ChannelListener(const ChannelListener&) = delete;
    ChannelListener& operator=(const ChannelListener&) = delete;

    int requests() const { return requests_; }

  private:
    void serve();

    std::string path_;
    Respond respond_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> requests_{0};
    std::optional<BoundedThread> thread_;
};

}  // namespace tv::test
