/*
 * Implements "reg get|del|set" on the file-backed registry. ValueFile maps a key and value name to
 * a file whose first line is the type and whose rest is the data. Get prints that data, Set checks
 * REG_QWORD data before creating the key's folders and writing the file, and Delete removes the
 * file.
 */
#include <charconv>
#include <filesystem>

#include "machine/machine.h"
#include "machine_registry.h"
#include "verbs.h"

namespace tv::tvmachine {
namespace {

int Get(std::string_view key, std::string_view value) {
    auto file = ValueFile(key, value);
    if (!file) {
        return Fail("bad key or value name");
    }
    auto content = machine::ReadMachineFile(*file);
    if (!content) {
        return Fail("no value " + std::string(value) + " in " + std::string(key));
    }
    size_t newline = content->find('\n');
    // Example: the content "REG_QWORD\n42" prints "42". A file without a line feed prints an empty
    // line.
    std::string data = newline == std::string::npos ? std::string() : content->substr(newline + 1);
    std::printf("%s\n", data.c_str());
    return 0;
}

int Set(std::string_view key, std::string_view value, std::string_view data, bool qword) {
    if (qword) {
        int64_t number = 0;
        // from_chars stops at the first non-digit, so "12x" passes it and is caught by the end
        // check. "+5", an empty string and values outside int64 are rejected too. The parsed
        // number is discarded and the original text is what gets stored.
        auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number);
        if (data.empty() || error != std::errc() || end != data.data() + data.size()) {
            return Fail("REG_QWORD data must be a signed decimal number");
        }
    }
    auto file = ValueFile(key, value);
    // ValueFile must accept the names first, so folders are only made for a usable key.
    if (!file || !CreateKey(key)) {
        return Fail("bad key or value name");
    }
    const std::string content = std::string(qword ? "REG_QWORD\n" : "REG_SZ\n") + std::string(data);
    if (!machine::WriteMachineFile(*file, content)) {
        return Fail("cannot write " + *file);
    }
    return 0;
}

int Delete(std::string_view key, std::string_view value) {
    auto file = ValueFile(key, value);
    if (!file) {
        return Fail("bad key or value name");
    }
    std::error_code ec;
    // remove gives false both for an absent file and on an error, and either case is reported as a
    // missing value.
    if (!std::filesystem::remove(*file, ec)) {
        return Fail("no value " + std::string(value) + " in " + std::string(key));
    }
    return 0;
}

}  // namespace

int RegVerb(const Args& args) {
    if (args.size() == 3 && args[0] == "get") {
        return Get(args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "del") {
        return Delete(args[1], args[2]);
    }
    // --qword is recognised only as the fifth argument, after the data.
    if ((args.size() == 4 || (args.size() == 5 && args[4] == "--qword")) && args[0] == "set") {
        return Set(args[1], args[2], args[3], args.size() == 5);
    }
    PrintUsage(stderr);
    return 2;
}

}  // namespace tv::tvmachine
