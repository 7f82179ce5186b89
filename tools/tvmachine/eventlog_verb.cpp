/*
 * Rejects any argument with the usage text and exit code 2; otherwise prints the eventlog record
 * file.
 */
#include "record_file.h"
#include "verbs.h"

namespace tv::tvmachine {

int EventlogVerb(const Args& args) {
    if (!args.empty()) {
        PrintUsage(stderr);
        return 2;
    }
    return PrintRecordFile("eventlog");
}

}  // namespace tv::tvmachine
