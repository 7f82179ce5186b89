/*
 * Produces the publisher's manifest by decrypting a stored template and filling in the DLL path.
 * BuildManifest copies the decoded cipher text into a ByteBuffer and reads the key and IV from
 * installation settings. It decrypts with AesCbcCipher and passes the plain text to
 * FillManifestTemplate, wiping every secret buffer right after use.
 */
#include "logsetup/manifest_template.h"

#include <vector>

#include "core/crypto/aes_cbc_cipher.h"
#include "core/crypto/secure_wipe.h"
#include "logsetup/manifest_template_text.h"
#include "tv/platform/base64.h"
#include "tv/platform/installation_settings.h"

namespace tv::logsetup {
namespace {

constexpr size_t kTemplateKeyBytes = 32;
constexpr size_t kTemplateIvBytes = 16;

// Replaces the five XML special characters with entities and copies every other byte as is, so
// multi-byte UTF-8 stays whole; for example, C:\A&B becomes C:\A&amp;B.
void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
}

void Wipe(std::vector<uint8_t>& bytes) {
    SecureWipe(bytes.data(), uint32_t(bytes.size()));
}

void Wipe(ByteBuffer& buffer) {
    SecureWipe(buffer.data(), buffer.length());
}

// A settings value moved into a ByteBuffer; the vector it was read into is wiped.
bool TakeSetting(const char* name, size_t size, ByteBuffer& out) {
    auto bytes = platform::ReadSettingBytes(name, size);
    if (!bytes) {
        return false;
    }
    // The vector is wiped whether or not assign succeeded, so a failed copy leaves no loose copy
    // of the setting.
    const bool taken = out.assign(uint32_t(bytes->size()), bytes->data());
    Wipe(*bytes);
    return taken;
}

}  // namespace

std::optional<std::string> FillManifestTemplate(std::string_view templateText,
                                                std::string_view dllPath) {
    std::string manifest;
    // One character can grow to six ("&quot;"), so this avoids regrowth; for example, a 1000-byte
    // template and a 40-byte path reserve 1000 + 3*40*6 = 1720.
    manifest.reserve(templateText.size() + kManifestPathPlaces * dllPath.size() * 6);
    int places = 0;
    for (size_t i = 0; i < templateText.size(); ++i) {
        if (templateText[i] != '%') {
            manifest += templateText[i];
            continue;
        }
        // ++i consumes the character after '%', and a trailing lone '%' reads as '\0' and fails.
        const char next = i + 1 < templateText.size() ? templateText[++i] : '\0';
        if (next == '%') {
            manifest += '%';
        } else if (next == 's' && ++places <= kManifestPathPlaces) {
            AppendEscaped(manifest, dllPath);
        } else {
            return std::nullopt;
        }
    }
    // Fewer than three places are caught only after the whole template is read.
    if (places != kManifestPathPlaces) {
        return std::nullopt;
    }
    return manifest;
}

std::optional<std::string> BuildManifest(std::string_view dllPath) {
    auto cipherText = platform::DecodeBase64(kManifestTemplateBase64);
    ByteBuffer sealed;
    if (!cipherText || !sealed.assign(uint32_t(cipherText->size()), cipherText->data())) {
        return std::nullopt;
    }
    // The decoded copy is released once it sits in sealed.
    cipherText.reset();
    ByteBuffer key;
    ByteBuffer iv;
    // The IV is read only if the key was; either failure leaves haveSettings false, and both
    // buffers are still wiped below.
    const bool haveSettings = TakeSetting("LogTemplateKey", kTemplateKeyBytes, key) &&
                              TakeSetting("LogTemplateIv", kTemplateIvBytes, iv);
    ByteBuffer plain;
    int opened = 0;
    if (haveSettings) {
        AesCbcCipher cipher(key, iv);
        // opened stays 0 when the settings were missing or the cipher is not ready.
        opened = cipher.ready() ? cipher.crypt(1, sealed, plain) : 0;
    }
    Wipe(key);
    Wipe(iv);
    if (!opened) {
        return std::nullopt;
    }
    auto manifest = FillManifestTemplate(
        std::string_view(reinterpret_cast<const char*>(plain.data()), plain.length()), dllPath);
    Wipe(plain);
    return manifest;
}

}  // namespace tv::logsetup
