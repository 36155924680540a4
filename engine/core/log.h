#pragma once
// The engine's log: levels, a console sink, and sinks that tests and the headless dump read.
#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug, Info, Warning, Error };

const char* LevelName(Level level);

class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(Level level, std::string_view line) = 0;
};

// Sinks are not owned; a sink removes itself before it dies (MemorySink does).
void AddSink(Sink* sink);
void RemoveSink(Sink* sink);

// The console sink writes to stderr; headless runs and tests may silence it.
void SetConsoleEnabled(bool enabled);
void SetConsoleLevel(Level minimum);

void Write(Level level, std::string_view line);

// A line is formatted on the stack (a long one grows onto the heap), so logging in play does not
// allocate.
template <class... A>
void Format(Level level, fmt::format_string<A...> f, A&&... args) {
    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), f, std::forward<A>(args)...);
    Write(level, std::string_view(line.data(), line.size()));
}

template <class... A>
void Debug(fmt::format_string<A...> f, A&&... args) {
    Format(Level::Debug, f, std::forward<A>(args)...);
}
template <class... A>
void Info(fmt::format_string<A...> f, A&&... args) {
    Format(Level::Info, f, std::forward<A>(args)...);
}
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... args) {
    Format(Level::Warning, f, std::forward<A>(args)...);
}
template <class... A>
void Error(fmt::format_string<A...> f, A&&... args) {
    Format(Level::Error, f, std::forward<A>(args)...);
}

struct Line {
    Level level;
    std::string text;
};

// Keeps every line written while it lives.
class MemorySink final : public Sink {
public:
    MemorySink();
    ~MemorySink() override;
    MemorySink(const MemorySink&) = delete;
    MemorySink& operator=(const MemorySink&) = delete;

    void Write(Level level, std::string_view line) override;
    const std::vector<Line>& lines() const { return _lines; }
    bool Contains(std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
};

}  // namespace engine::log
