#pragma once

// The resource script of the running program on the simulated machine: the build embeds the
// program's .rc and the headers beside it (tv_add_resources in cmake/resources.cmake), and a
// static object of the generated source registers them before main. Parsed once, on first use.
// Internal to the posix backend.

#include <string_view>
#include <vector>

#include "machine/resource_script.h"

namespace tv::machine {

struct EmbeddedResources {
    EmbeddedResources(std::string_view scriptName, std::string_view scriptText,
                      std::vector<ResourceFile> headers);
};

// The program's parsed script; null when none was embedded or it does not parse (the reason is
// printed on stderr once).
const ResourceScript* ProgramResources();

}  // namespace tv::machine
