#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tv::tvmachine {

// The words after the verb.
using Args = std::vector<std::string_view>;

int CreateVerb(const Args& args);
int UserVerb(const Args& args);
int SessionVerb(const Args& args);
int RegVerb(const Args& args);
int SettingVerb(const Args& args);
int RunVerb(const Args& args);
int PsVerb(const Args& args);
int KillVerb(const Args& args);
int WaitVerb(const Args& args);
int EventlogVerb(const Args& args);
int ActionsVerb(const Args& args);
int ServiceVerb(const Args& args);
int CleanBootVerb(const Args& args);
int ShellRunsVerb(const Args& args);

// The machine's taskkill.exe: the same program started under that name.
int Taskkill(const Args& args);

void PrintUsage(std::FILE* out);

struct DefaultSetting {
    std::string_view name;
    std::string_view value;
};
// The installation settings as shipped, in their file's order.
std::span<const DefaultSetting> DefaultSettings();

// Prints "tvmachine: MESSAGE" on stderr; returns the exit code 1.
int Fail(const std::string& message);

std::optional<uint32_t> ParseNumber(std::string_view text);

}  // namespace tv::tvmachine
