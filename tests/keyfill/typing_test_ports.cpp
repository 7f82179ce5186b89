#include "typing_test_ports.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "keyfill/typing_ports.h"

namespace tv::test {
namespace {

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof(text), "%02X", value);
    return text;
}

// Joined by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
std::string Event(std::initializer_list<std::string_view> parts) {
    std::string event;
    for (std::string_view part : parts) {
        event.append(part);
    }
    return event;
}

}  // namespace

TypingPorts TypingRecorder::Ports() {
    TypingPorts ports;
    ports.key = [this](uint8_t vk, bool up) {
        events.push_back(Event({up ? "up " : "down ", Hex(vk)}));
    };
    ports.unicode = [this](char16_t unit) { events.push_back(Event({"unicode ", Hex(unit)})); };
    ports.sleep = [this](uint32_t ms) { events.push_back(Event({"sleep ", std::to_string(ms)})); };
    ports.runProgram = [this](const std::string& program, const std::string& parameters) {
        events.push_back(Event({"run [", program, "] [", parameters, "]"}));
    };
    ports.killProgram = [this](const std::string& image) {
        events.push_back(Event({"kill ", image}));
    };
    ports.setHook = [this] { events.push_back("set hook"); };
    ports.releaseHook = [this] { events.push_back("release hook"); };
    ports.passwordField = [this] { return passwordField; };
    ports.capital = [this] { return capital; };
    ports.showPassField = [this] { events.push_back("pass field"); };
    ports.convertPair = CommonTypingPorts().convertPair;
    ports.stopRequested = [this] {
        return !stopAfter.empty() &&
               std::find(events.begin(), events.end(), stopAfter) != events.end();
    };
    return ports;
}

std::vector<std::string> TypingRecorder::Folded() const {
    std::vector<std::string> folded;
    const auto at = [this](size_t i) { return i < events.size() ? events[i] : std::string(); };
    for (size_t i = 0; i < events.size();) {
        const std::string& e = events[i];
        if (e.starts_with("down ") && e != "down 10" && at(i + 1) == "sleep 25" &&
            at(i + 2) == Event({"up ", e.substr(5)}) && at(i + 3) == "sleep 25") {
            folded.push_back(e.substr(5));
            i += 4;
        } else if (e == "down 10" && at(i + 1).starts_with("down ") && at(i + 2) == "sleep 25" &&
                   at(i + 3) == Event({"up ", at(i + 1).substr(5)}) && at(i + 4) == "up 10" &&
                   at(i + 5) == "sleep 25") {
            folded.push_back(Event({"+", at(i + 1).substr(5)}));
            i += 6;
        } else {
            folded.push_back(e);
            ++i;
        }
    }
    return folded;
}

}  // namespace tv::test
