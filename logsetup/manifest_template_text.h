#pragma once

namespace tv::logsetup {

// The publisher's manifest template as the build stores it: AES-256-CBC cipher text in Base64
// lines of 64 characters (made from resources/logsetup/logprov_manifest.xml).
extern const char kManifestTemplateBase64[];

}  // namespace tv::logsetup
