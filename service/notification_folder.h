#pragma once

// Folder-watcher mode (safe mode without networking): the logon component writes its record
// into "notification.txt" in the service's folder, which only administrators can write, so
// its records are not checked for a sender as the datagrams are.

#include <string>
#include <string_view>

#include "service/job_queue.h"
#include "service/worker_record.h"

namespace tv::service {

inline constexpr std::string_view kNotificationFileName = "notification.txt";

// Reads up to kIntakeBufferBytes of the file, opened without sharing, prints what it read,
// queues a job when it holds a logon record, and deletes the file in every case.
void ReadNotificationFile(const std::string& path, JobQueue& jobs);

// Takes in the file from the service's folder on every change notice of the folder (after a
// pause that lets a writer finish) and at least every 2.6 s, until the record's stop event is
// set (reset on the way out). Returns 0.
int WatchNotificationFolder(WorkerRecord& worker, JobQueue& jobs);

}  // namespace tv::service
