#pragma once

// The simulated machine's icacls.exe and wevtutil.exe (tvmachine started under those names
// from $TV_MACHINE/system): each run is recorded in $TV_MACHINE/toolruns as
// "<tool>\t<exit code>\t<arguments separated by tabs>".

#include "verbs.h"

namespace tv::tvmachine {

int Icacls(const Args& args);
int Wevtutil(const Args& args);

// Appends the run to the record and passes the exit code on.
int RecordToolRun(std::string_view tool, const Args& args, int exitCode);

// The `toolruns` verb: prints the record.
int ToolrunsVerb(const Args& args);

}  // namespace tv::tvmachine
