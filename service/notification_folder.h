#pragma once

// Folder-watcher mode (safe mode without networking): the logon component writes its record
// into "notification.txt" in the service's folder, which only administrators can write.

#include <string>
#include <string_view>

#include "service/job_queue.h"
#include "service/worker_record.h"

namespace tv::service {

inline constexpr std::string_view kNotificationFileName = "notification.txt";

// Reads up to kIntakeBufferBytes of the file, prints what it read, queues a job when it holds a
// logon record, and deletes the file in every case.
void ReadNotificationFile(const std::string& path, JobQueue& jobs);

// Looks for the file in the service's folder until the record's stop event is set (and resets
// it on the way out). Returns 0.
int WatchNotificationFolder(WorkerRecord& worker, JobQueue& jobs);

}  // namespace tv::service
