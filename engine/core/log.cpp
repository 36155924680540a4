/*
 * Sends a line to stderr if the console is on and the level reaches its minimum, then to the sinks
 * in the order they were added. All functions share one state. A MemorySink adds itself when built
 * and removes itself when destroyed.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace engine::log {
namespace {

struct State {
    std::vector<Sink*> sinks;
    bool console = true;
    Level consoleLevel = Level::Debug;
};

// Built on first call, so a sink constructed during static initialisation finds the list ready.
State& state() {
    static State s;
    return s;
}

}  // namespace

const char* LevelName(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}

void AddSink(Sink* sink) { state().sinks.push_back(sink); }

void RemoveSink(Sink* sink) {
    auto& sinks = state().sinks;
    // A sink added twice is gone after one call; an unknown one changes nothing.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void SetConsoleEnabled(bool enabled) { state().console = enabled; }
void SetConsoleLevel(Level minimum) { state().consoleLevel = minimum; }

void Write(Level level, std::string_view line) {
    State& s = state();
    if (s.console && level >= s.consoleLevel) {
        // The view need not end in a null, so its length goes along as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
    }
    // A sink may remove itself while being written to; walk a copy of the count.
    for (size_t i = 0; i < s.sinks.size(); ++i) s.sinks[i]->Write(level, line);
}

MemorySink::MemorySink() { AddSink(this); }
MemorySink::~MemorySink() { RemoveSink(this); }

void MemorySink::Write(Level level, std::string_view line) { _lines.push_back({level, std::string(line)}); }

bool MemorySink::Contains(std::string_view text) const { return Count(text) > 0; }

int MemorySink::Count(std::string_view text) const {
    // Counts matching lines, not occurrences: "a" in "banana" adds 1.
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(),
                                          [&](const Line& l) { return l.text.find(text) != std::string::npos; }));
}

}  // namespace engine::log
