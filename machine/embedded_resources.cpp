/*
 * Holds the program's embedded resource script and parses it lazily. The EmbeddedResources
 * constructor stores the script text and headers in a function-local static. ProgramResources
 * parses that once under std::call_once and caches either the script or nothing. Registration has
 * to happen before the first ProgramResources call, since later registrations are never parsed.
 */
#include "machine/embedded_resources.h"

#include <cstdio>
#include <mutex>
#include <optional>

namespace tv::machine {
namespace {

struct Registered {
    ResourceFile script;
    std::vector<ResourceFile> headers;
};

// A function-local static is created on first use. Registering from another static object's
// constructor before main therefore does not depend on initialization order across files.
std::optional<Registered>& RegisteredScript() {
    static std::optional<Registered> registered;
    return registered;
}

}  // namespace

EmbeddedResources::EmbeddedResources(std::string_view scriptName, std::string_view scriptText,
                                     std::vector<ResourceFile> headers) {
    // A second registration replaces the first.
    RegisteredScript() =
        Registered{{std::string(scriptName), std::string(scriptText)}, std::move(headers)};
}

const ResourceScript* ProgramResources() {
    static std::once_flag parsed;
    static std::optional<ResourceScript> script;
    std::call_once(parsed, [] {
        const auto& registered = RegisteredScript();
        if (!registered) {
            std::fputs("desktop: the program has no resource script\n", stderr);
            return;
        }
        auto result = ParseResourceScript(registered->script, registered->headers);
        // On failure, script stays empty, so every later call returns null without printing again.
        if (auto* error = std::get_if<ResourceScriptError>(&result)) {
            std::fprintf(stderr, "desktop: %s\n", error->message.c_str());
            return;
        }
        script = std::move(std::get<ResourceScript>(result));
    });
    return script ? &*script : nullptr;
}

}  // namespace tv::machine
