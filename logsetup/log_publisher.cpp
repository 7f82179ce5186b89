/*
 * Finds the provider DLL beside the running executable and installs or removes its event publisher
 * through system tools, returning a PublisherOutcome. RegisterLogPublisher checks that the DLL
 * exists, grants access, builds the manifest, writes it to a held temporary file and runs
 * wevtutil.exe, stopping at the first failed step.
 */
#include "logsetup/log_publisher.h"

#include "logsetup/manifest_template.h"
#include "logsetup/provider_dll_access.h"
#include "tv/platform/paths.h"
#include "tv/platform/processes.h"
#include "tv/platform/temporary_file.h"

namespace tv::logsetup {
namespace {

constexpr char kProviderDllName[] = "Logprov.dll";
constexpr char kTemporaryPrefix[] = "vnl";

// Warnings reach the user only when the dialog owns them; with withOwner false these failures stay
// silent and only the zero result reports them.
std::optional<SetupMessage> OwnedWarning(bool withOwner, int textOffset) {
    if (!withOwner) {
        return std::nullopt;
    }
    return SetupMessage{textOffset, true, platform::kMbOk | platform::kMbIconWarning};
}

}  // namespace

std::string ProviderDllPath() {
    return platform::JoinPath(platform::OwnExecutableFolder(), kProviderDllName);
}

// Removal takes the same steps as installing, so a missing DLL or a failed grant stops a removal
// too.
PublisherOutcome RegisterLogPublisher(bool withOwner, int install) {
    const std::string dllPath = ProviderDllPath();
    if (!platform::FileExists(dllPath)) {
        return {0, OwnedWarning(withOwner, kDllMissingText)};
    }
    if (!GrantProviderDllAccess(dllPath)) {
        return {0, OwnedWarning(withOwner, kNoPermissionText)};
    }
    auto manifest = BuildManifest(dllPath);
    if (!manifest) {
        // A missing manifest, temporary file or tool run gives result 0 and no message in either
        // mode.
        return {};
    }
    auto file = platform::TemporaryFile::Create(kTemporaryPrefix);
    if (!file) {
        return {};
    }
    if (!file->WriteAndHold(*manifest)) {
        // This is the only failure reported without an owner; Show gives it an empty title.
        return {0, SetupMessage{kWriteErrorOffset, false, platform::kMbOk}};
    }
    // install is used as a flag, so any nonzero value picks "im".
    auto exitCode = platform::RunSystemTool("wevtutil.exe", {install ? "im" : "um", file->path()});
    if (!exitCode) {
        return {};
    }
    // A publisher the tool refused must not pass unseen: no success, and the dialog says so.
    if (*exitCode != 0u) {
        return {0, OwnedWarning(withOwner, kWriteErrorOffset)};
    }
    return {1, std::nullopt};
}

}  // namespace tv::logsetup
