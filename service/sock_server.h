#pragma once

#include <cstdint>

#include "service/job_queue.h"
#include "service/worker_record.h"

namespace tv::service {

// The intake's port on the loopback address.
inline constexpr uint16_t kIntakePort = 57987;

// Server mode: binds the record's socket exclusively to the loopback address and answers
// datagrams until the owner interrupts the socket. Returns 0.
int SockServer(WorkerRecord& worker, JobQueue& jobs);

}  // namespace tv::service
