#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv::logsetup {

// The number of "%s" places in the template; each receives the DLL path.
constexpr int kManifestPathPlaces = 3;

// Fills the template text (format-string notation: "%s" a place, "%%" a percent sign) with the
// DLL path at each of its three places, escaped for an XML attribute and kept whole in UTF-8.
// Nothing when the template has another number of places or any other "%" sequence.
std::optional<std::string> FillManifestTemplate(std::string_view templateText,
                                                std::string_view dllPath);

// The manifest for the DLL: the stored template decoded with the platform's Base64 call,
// decrypted under the installation settings LogTemplateKey and LogTemplateIv, and filled.
// The key, the IV and the template text are wiped once used. Nothing when a step fails. The
// build encrypts the template under the shipped values (cmake/manifest_template.cmake), so an
// installation that sets other values must build logsetup with them.
std::optional<std::string> BuildManifest(std::string_view dllPath);

}  // namespace tv::logsetup
