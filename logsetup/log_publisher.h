#pragma once

#include <optional>
#include <string>

#include "logsetup/setup_messages.h"

namespace tv::logsetup {

// Path of the provider DLL: "Logprov.dll" in logsetup's own folder.
std::string ProviderDllPath();

struct PublisherOutcome {
    // 1 when wevtutil.exe ran and reported success, else 0.
    int result = 0;
    // What to show: a missing DLL, a failed access grant or a failure reported by wevtutil.exe
    // only with an owner window; a failed write of the temporary file in both modes.
    std::optional<SetupMessage> message;
};

// Installs (install = 1) or removes (0) the event publisher of the provider DLL: grants the
// Local Service account access to the DLL, writes the manifest for the DLL's path to a
// temporary file "vnl*" that is held unchangeable while wevtutil.exe "im" or "um" reads it,
// and deletes the file on every path.
PublisherOutcome RegisterLogPublisher(bool withOwner, int install);

}  // namespace tv::logsetup
