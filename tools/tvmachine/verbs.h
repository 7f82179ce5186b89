#pragma once

#include <charconv>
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
int ClockVerb(const Args& args);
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

// A decimal number of type T that is the whole text.
template <typename T>
std::optional<T> ParseWholeNumber(std::string_view text) {
    T value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

inline std::optional<uint32_t> ParseNumber(std::string_view text) {
    return ParseWholeNumber<uint32_t>(text);
}

}  // namespace tv::tvmachine
