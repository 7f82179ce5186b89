/*
 * Carries out the machine's wevtutil im and um. It reads a manifest file of the machine and parses
 * it with Expat, collecting a guid and file names from each provider element. It checks that the
 * root element is instrumentationManifest, that each guid is well formed, and that each provider's
 * resource and message files exist. Then it creates or removes the publisher registry key of every
 * provider. Every run, whatever its outcome, is recorded through RecordToolRun together with its
 * exit code.
 */
#include <expat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/ascii_text.h"
#include "machine/machine.h"
#include "machine_registry.h"
#include "system_tools.h"
#include "tv/platform/paths.h"
#include "tv/platform/registry.h"

namespace tv::tvmachine {
namespace {

// Exit codes of wevtutil: the Win32 error of the failure.
constexpr int kFileNotFound = 2;
constexpr int kInvalidData = 13;
constexpr int kInvalidParameter = 87;

// The parser is created with '|' as namespace separator, so Expat reports each element as
// "URI|local". An element in another namespace, or in no namespace, never matches
// Element("provider").
constexpr char kEventsNamespace[] = "http://schemas.microsoft.com/win/2004/08/events";
constexpr char kPublishersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WINEVT\\Publishers\\";
// The order matters. Indexes 0 and 1 must name existing files in ReadManifest, and index 2 is
// optional. Install derives each value name from these strings.
constexpr const char* kFileAttributes[] = {"resourceFileName", "messageFileName",
                                           "parameterFileName"};

struct Provider {
    std::string guid;
    std::string files[3];
};

struct Manifest {
    // depth counts the elements open at the moment. Only the element opened at depth 0 is checked
    // as the root.
    int depth = 0;
    bool rootSeen = false;
    std::vector<Provider> providers;
};

std::string Element(std::string_view local) {
    return std::string(kEventsNamespace) + "|" + std::string(local);
}

void StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* manifest = static_cast<Manifest*>(data);
    if (manifest->depth++ == 0) {
        manifest->rootSeen = name == Element("instrumentationManifest");
    }
    if (name != Element("provider")) {
        return;
    }
    Provider provider;
    // Expat passes the attributes as a null-terminated list of name and value pairs. A repeated
    // attribute keeps its last value.
    for (size_t i = 0; attributes[i] != nullptr; i += 2) {
        const std::string_view attribute = attributes[i];
        if (attribute == "guid") {
            provider.guid = attributes[i + 1];
        }
        for (size_t f = 0; f < std::size(kFileAttributes); ++f) {
            if (attribute == kFileAttributes[f]) {
                provider.files[f] = attributes[i + 1];
            }
        }
    }
    // A provider is kept even without a guid or files. ReadManifest rejects it afterwards.
    manifest->providers.push_back(std::move(provider));
}

void EndElement(void* data, const XML_Char*) {
    --static_cast<Manifest*>(data)->depth;
}

// Accepts only the braced form of 38 characters, for example
// {12345678-9ABC-DEF0-1234-56789ABCDEF0}, with dashes at positions 9, 14, 19 and 24 and hex digits
// everywhere else.
bool IsGuid(std::string_view text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : HexDigitValue(text[i]) < 0) {
            return false;
        }
    }
    return true;
}

// The manifest's providers, each with a publisher id and its message and resource files on
// the machine; an error message otherwise.
std::optional<std::vector<Provider>> ReadManifest(const std::string& text, std::string& error) {
    Manifest manifest;
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, '|'), XML_ParserFree);
    XML_SetUserData(parser.get(), &manifest);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    // The whole text goes to Expat in one call marked final, so any XML error fails the run.
    if (XML_Parse(parser.get(), text.data(), int(text.size()), 1) != XML_STATUS_OK) {
        error = std::string("the manifest is not well-formed: ") +
                XML_ErrorString(XML_GetErrorCode(parser.get())) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser.get()));
        return std::nullopt;
    }
    // rootSeen comes from the first element only. A provider nested under any other root still
    // fails this check.
    if (!manifest.rootSeen || manifest.providers.empty()) {
        error = "the manifest has no instrumentationManifest with a provider";
        return std::nullopt;
    }
    for (const auto& provider : manifest.providers) {
        if (!IsGuid(provider.guid)) {
            error = "provider without a valid guid: " + provider.guid;
            return std::nullopt;
        }
        // Only the resource file and the message file must exist. The parameter file is not
        // checked.
        for (size_t f = 0; f < 2; ++f) {
            if (!platform::FileExists(provider.files[f])) {
                error = std::string(kFileAttributes[f]) + " names no file: " + provider.files[f];
                return std::nullopt;
            }
        }
    }
    return manifest.providers;
}

bool Install(const Provider& provider) {
    const std::string key = kPublishersKey + provider.guid;
    if (!CreateKey(key)) {
        return false;
    }
    auto opened = platform::RegistryKey::Open(key, platform::RegistryAccess::All);
    if (!opened) {
        return false;
    }
    for (size_t f = 0; f < std::size(kFileAttributes); ++f) {
        std::string name = kFileAttributes[f];
        // "resourceFileName" becomes the value name "ResourceFileName", and the same happens for
        // the other two attributes. Empty file names are skipped, so an optional parameter file
        // writes no value.
        name[0] = UpperAscii(name[0]);
        if (!provider.files[f].empty() && !opened->WriteString(name, provider.files[f])) {
            return false;
        }
    }
    return true;
}

bool Uninstall(const Provider& provider) {
    auto folder = KeyFolder(kPublishersKey + provider.guid);
    std::error_code ec;
    // This removes the key's folder with everything under it. A publisher key that is not there
    // counts as success, because remove_all then reports no error.
    return folder && (std::filesystem::remove_all(*folder, ec), !ec);
}

int Run(const Args& args) {
    if (args.size() != 2 || (args[0] != "im" && args[0] != "um")) {
        std::fprintf(stderr, "usage: wevtutil im|um MANIFEST\n");
        return kInvalidParameter;
    }
    auto text = machine::ReadMachineFile(std::string(args[1]));
    if (!text) {
        std::fprintf(stderr, "cannot read %.*s\n", int(args[1].size()), args[1].data());
        return kFileNotFound;
    }
    std::string error;
    auto providers = ReadManifest(*text, error);
    if (!providers) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kInvalidData;
    }
    for (const auto& provider : *providers) {
        // The loop stops at the first provider that cannot be changed. Providers handled before it
        // stay installed or removed.
        if (!(args[0] == "im" ? Install(provider) : Uninstall(provider))) {
            std::fprintf(stderr, "cannot change the publisher %s\n", provider.guid.c_str());
            return kInvalidData;
        }
    }
    return 0;
}

}  // namespace

int Wevtutil(const Args& args) {
    // Run finishes before the record is appended, so the recorded exit code is the one returned.
    return RecordToolRun("wevtutil.exe", args, Run(args));
}

}  // namespace tv::tvmachine
