/*
 * Loads a script of JSON lines, checks it in full before play, and replays it as input to a world.
 * ReadScriptFile fetches the text, ParseScript turns it into events sorted by time, and
 * ScriptPlayer::Apply is called before each world step with a time that does not go back. Instant
 * events act in the call where they fall due, while drags, holds and presses go into lists that
 * later calls carry on. Key and bonus names are checked while parsing, and the player relies on
 * that when it looks them up again.
 */
#include "app/script.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/ui/rect_transform.h"
#include "game/buildings/building.h"
#include "game/content/assembly/town.h"
#include "game/framework/registry.h"
#include "game/framework/types.h"
#include "game/player/player.h"

namespace graze::app {
namespace {

constexpr int kScriptFinger = 0;
// Clicks and presses land with a second finger, as a thumb taps a button while the other one
// steers: a drag under way is not cut short by them.
constexpr int kTapFinger = 1;

bool ReadPoint(const nlohmann::json& v, glm::vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    // Checked after narrowing to float: 1e300 is valid JSON and a finite double, but does not fit
    // a float.
    return std::isfinite(out.x) && std::isfinite(out.y);
}

bool ReadSeconds(const nlohmann::json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out) && out >= 0;
}

// Counts on NONE being the last enumerator. A type added after it would be left out of both the
// lookup and the list of names in the error text.
constexpr int kBonusTypes = static_cast<int>(Tarvek::BonusType::NONE) + 1;

std::optional<Tarvek::BonusType> BonusFromName(const std::string& name) {
    for (int i = 0; i < kBonusTypes; ++i)
        if (name == Tarvek::Name(static_cast<Tarvek::BonusType>(i))) return static_cast<Tarvek::BonusType>(i);
    return std::nullopt;
}

std::vector<std::string> BonusNames() {
    std::vector<std::string> names;
    for (int i = 0; i < kBonusTypes; ++i) names.emplace_back(Tarvek::Name(static_cast<Tarvek::BonusType>(i)));
    return names;
}

// Fills `e` from one JSON object and returns an error text, empty on success. Keys that the chosen
// action does not read are ignored: {"at": 1, "key": "H", "for": 2} is a plain key press.
std::string ParseLine(const nlohmann::json& j, ScriptEvent& e) {
    using Kind = ScriptEvent::Kind;
    if (!j.is_object()) return "expected an object like {\"at\": 1, \"key\": \"H\"}";
    if (!j.contains("at") || !ReadSeconds(j["at"], e.at)) return "\"at\" must be seconds (a number, 0 or more)";
    // Each action key present adds one, so an object with both "down" and "up" counts 2 and one
    // with only "at" counts 0; both are refused. With exactly one present, the order of the
    // branches below does not matter.
    int actions = 0;
    for (const char* k :
         {"down", "move", "up", "drag", "key", "hold", "click", "press", "enter", "bonus", "pause", "quit"})
        actions += j.contains(k);
    if (actions != 1)
        return "expected exactly one of down, move, up, drag, key, hold, click, press, enter, bonus, pause, quit";
    for (auto [name, kind] :
         {std::pair{"down", Kind::Down}, std::pair{"move", Kind::Move}, std::pair{"up", Kind::Up}}) {
        if (!j.contains(name)) continue;
        e.kind = kind;
        if (!ReadPoint(j[name], e.from)) return fmt::format("\"{}\" must be [x, y] in pixels", name);
        return {};
    }
    if (j.contains("drag")) {
        e.kind = Kind::Drag;
        const auto& d = j["drag"];
        if (!d.is_object() || !d.contains("from") || !ReadPoint(d["from"], e.from))
            return "\"drag\" needs \"from\": [x, y]";
        if (!d.contains("to") || !ReadPoint(d["to"], e.to)) return "\"drag\" needs \"to\": [x, y]";
        if (!d.contains("over") || !ReadSeconds(d["over"], e.over)) return "\"drag\" needs \"over\": seconds";
        return {};
    }
    if (j.contains("key") || j.contains("hold")) {
        const bool hold = j.contains("hold");
        e.kind = hold ? Kind::Hold : Kind::Key;
        const auto& k = j[hold ? "hold" : "key"];
        // Looked up here so that an unknown key stops the script before play; Apply repeats the
        // lookup and dereferences the result without a test.
        if (!k.is_string() || !engine::KeyFromName(k.get<std::string>()))
            return fmt::format("\"{}\" must name a key (A-Z, 0-9, Escape, Enter, Backspace, Space, arrows)",
                               hold ? "hold" : "key");
        e.name = k.get<std::string>();
        if (hold && (!j.contains("for") || !ReadSeconds(j["for"], e.over))) return "\"hold\" needs \"for\": seconds";
        return {};
    }
    if (j.contains("click")) {
        e.kind = Kind::Click;
        if (!j["click"].is_string() || j["click"].get<std::string>().empty())
            return "\"click\" must name the object of a button";
        e.name = j["click"].get<std::string>();
        return {};
    }
    if (j.contains("press")) {
        e.kind = Kind::Press;
        if (!j["press"].is_string() || j["press"].get<std::string>().empty()) return "\"press\" must name a UI object";
        e.name = j["press"].get<std::string>();
        if (!j.contains("for") || !ReadSeconds(j["for"], e.over)) return "\"press\" needs \"for\": seconds";
        return {};
    }
    if (j.contains("enter")) {
        e.kind = Kind::Enter;
        const auto& b = j["enter"];
        const auto& names = Tarvek::content::kBuildingNames;
        if (!b.is_string() || std::find(std::begin(names), std::end(names), b.get<std::string>()) == std::end(names))
            return fmt::format("\"enter\" must name a building: {}", fmt::join(names, ", "));
        e.name = b.get<std::string>();
        return {};
    }
    if (j.contains("bonus")) {
        e.kind = Kind::Bonus;
        const auto& b = j["bonus"];
        if (!b.is_string() || !BonusFromName(b.get<std::string>()))
            return fmt::format("\"bonus\" must name a bonus: {}", fmt::join(BonusNames(), ", "));
        e.name = b.get<std::string>();
        return {};
    }
    if (j.contains("pause")) {
        e.kind = Kind::Pause;
        if (!j["pause"].is_boolean()) return "\"pause\" must be true or false";
        e.flag = j["pause"].get<bool>();
        return {};
    }
    // Only "quit" can be left: exactly one action is present, and the other eleven have returned
    // by now.
    e.kind = Kind::Quit;
    // Compares the JSON value itself, so the number 1 or the string "true" is refused just as
    // false is.
    if (j["quit"] != true) return "\"quit\" must be true";
    return {};
}

}  // namespace

std::string ReadScriptFile(const std::string& path, std::string& text) {
    namespace fs = std::filesystem;
    // With an error_code the filesystem calls report failure through `ec` and do not throw, so it
    // can be returned as text.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return fmt::format("cannot read the script '{}': there is no such file", path);
    if (fs::is_directory(status)) return fmt::format("the script '{}' is a folder, not a file of JSON lines", path);
    // Must come before the open: opening a pipe can block until something writes to it, and a
    // device may have no end.
    if (!fs::is_regular_file(status))
        return fmt::format("the script '{}' is not a regular file (a device, a pipe or a socket)", path);
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return fmt::format("cannot read the script '{}': {}", path, ec.message());
    // Refused before the buffer below is allocated, since that takes its length from this size.
    if (size > kMaxScriptBytes)
        return fmt::format("the script '{}' holds {} bytes, more than the {} a script may hold", path, size,
                           kMaxScriptBytes);
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("cannot read the script '{}'", path);
    // Read no more than the limit even if the file grew after the check.
    text.assign(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Cuts the buffer to what was really read. If the file shrank after its size was taken, the
    // zero bytes left at the end would otherwise reach the JSON parser.
    text.resize(static_cast<size_t>(in.gcount()));
    // A short read sets the eof and fail bits, which are accepted here; the bad bit marks a real
    // I/O error.
    if (in.bad()) return fmt::format("cannot read the script '{}'", path);
    return {};
}

// Stops at the first wrong line, leaving in `out` the events before it, not yet sorted. Text with
// no events is a valid, empty script.
std::string ParseScript(const std::string& text, const std::string& fileName, Script& out) {
    out.events.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are skipped after being counted, so the number in an error matches a text
        // editor's. The \r lets an empty line with Windows line ends pass as blank.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        // The last argument turns exceptions off: bad JSON comes back as a discarded value.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) return fmt::format("{} line {}: not valid JSON", fileName, number);
        ScriptEvent e;
        e.line = number;
        if (std::string err = ParseLine(j, e); !err.empty())
            return fmt::format("{} line {}: {}", fileName, number, err);
        out.events.push_back(e);
    }
    // Apply stops at the first event not yet due, so an unsorted list would hold back later ones.
    // The stable sort keeps a "pause" written above a "key" at the same second ahead of it.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
    return {};
}

std::optional<glm::vec2> ScriptPlayer::CentreOf(engine::World& world, const ScriptEvent& e, const char* verb) {
    engine::GameObject* o = world.FindObjectByName(e.name);
    auto* rect = o ? o->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!rect) {
        engine::log::Warning("script line {}: no active UI object named \"{}\" to {}", e.line, e.name, verb);
        return std::nullopt;
    }
    const auto r = rect->screenRect();
    // Already in the coordinates the input takes, so callers pass it on without Pixels, which
    // flips only points written in the script.
    return glm::vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// Puts the finger down now and leaves the lift to the next Apply, so one world step runs with it
// down. The point is stored, so the lift lands in the same place even if the object moves or
// vanishes in between.
void ScriptPlayer::Click(engine::World& world, const ScriptEvent& e) {
    const std::optional<glm::vec2> centre = CentreOf(world, e, "click");
    if (!centre) return;
    world.Get<engine::Input>()->PointerDown(kTapFinger, centre->x, centre->y);
    _pendingClickUps.push_back(*centre);
}

void ScriptPlayer::Enter(engine::World& world, const ScriptEvent& e) {
    engine::GameObject* o = world.FindObjectByName(e.name);
    auto* building = o ? o->GetComponent<Tarvek::Building>() : nullptr;
    auto* player = Tarvek::Registry::Of(world).Get<Tarvek::Player>();
    if (!building || !building->myEnter || !player) {
        engine::log::Warning("script line {}: no building \"{}\" with an entrance, or no player, to walk in", e.line,
                             e.name);
        return;
    }
    // Set down on the zone: the next physics step reports the player entering it, as walking in would.
    const glm::vec3 zone = building->myEnter->transform().position();
    // The old path is dropped before the jump, so the agent has no earlier destination to head for
    // from the new place.
    if (player->agent) {
        player->agent->ResetPath();
        player->agent->Warp(zone);
    }
    player->transform().SetPosition(zone);
}

void ScriptPlayer::Bonus(engine::World& world, const ScriptEvent& e) {
    auto* player = Tarvek::Registry::Of(world).Get<Tarvek::Player>();
    if (!player) {
        engine::log::Warning("script line {}: no player to grant the bonus {} to", e.line, e.name);
        return;
    }
    // Dereferenced without a test because ParseLine accepts only names that BonusFromName finds.
    player->ActivateBonus(*BonusFromName(e.name));
}

// Works in a fixed order: releases owed from the last call, then newly due events, then running
// drags, holds and presses. A quit does not cut the call short; other events due by now still act,
// and only the return value tells the caller to stop.
bool ScriptPlayer::Apply(engine::World& world, double now) {
    auto* input = world.Get<engine::Input>();
    // Releases owed from the previous frame: a key press or a click lasts one frame.
    for (int k : _pendingKeyUps) input->KeyUp(static_cast<engine::Key>(k));
    _pendingKeyUps.clear();
    for (const glm::vec2& p : _pendingClickUps) input->PointerUp(kTapFinger, p.x, p.y);
    _pendingClickUps.clear();

    // Several events may fall due in one call and all act, in order. The 1e-9 absorbs rounding:
    // adding 0.1 ten times gives 0.9999999999999999, and an event at 1 must still count as due.
    while (_next < _script.events.size() && _script.events[_next].at <= now + 1e-9) {
        const ScriptEvent& e = _script.events[_next++];
        using Kind = ScriptEvent::Kind;
        switch (e.kind) {
            case Kind::Down: input->PointerDown(kScriptFinger, Pixels(e.from).x, Pixels(e.from).y); break;
            case Kind::Move: input->PointerMove(kScriptFinger, Pixels(e.from).x, Pixels(e.from).y); break;
            case Kind::Up: input->PointerUp(kScriptFinger, Pixels(e.from).x, Pixels(e.from).y); break;
            case Kind::Drag: _drags.push_back({e, false}); break;
            case Kind::Hold: _holds.push_back({e, false}); break;
            case Kind::Key: {
                const engine::Key k = *engine::KeyFromName(e.name);
                input->KeyDown(k);
                _pendingKeyUps.push_back(static_cast<int>(k));
                break;
            }
            case Kind::Click: Click(world, e); break;
            case Kind::Press:
                // The finger stays where the object was when it went down, as a real finger would.
                if (const std::optional<glm::vec2> centre = CentreOf(world, e, "press")) {
                    input->PointerDown(kTapFinger, centre->x, centre->y);
                    Running r{e, true};
                    // Holds the input's own coordinates from here on, not script pixels, so the
                    // lift at the end must not go through Pixels. The entry is marked started
                    // because the finger is already down.
                    r.event.from = *centre;
                    _presses.push_back(r);
                }
                break;
            case Kind::Enter: Enter(world, e); break;
            case Kind::Bonus: Bonus(world, e); break;
            case Kind::Pause: world.SetPaused(e.flag); break;
            case Kind::Quit: _quit = true; break;
        }
    }
    for (auto& d : _drags) {
        const ScriptEvent& e = d.event;
        // `t` is the share of the drag done. From y 1800 to 1400 over 2 s, begun at 1 s, a call at
        // 1.5 s has t = 0.25 and y = 1700, which Pixels makes 220 on a screen 1920 high. A length
        // of 0 counts as complete, which avoids dividing by zero.
        const double t = e.over > 0 ? std::clamp((now - e.at) / e.over, 0.0, 1.0) : 1.0;
        const glm::vec2 p = Pixels(e.from + (e.to - e.from) * static_cast<float>(t));
        // The finger goes down at the start point even when the call comes late, so the game sees
        // the drag begin where the script says; the catching-up move or lift follows in the same
        // call.
        if (!d.started) {
            input->PointerDown(kScriptFinger, Pixels(e.from).x, Pixels(e.from).y);
            d.started = true;
            if (t <= 0) continue;
        }
        if (t < 1)
            input->PointerMove(kScriptFinger, p.x, p.y);
        else
            input->PointerUp(kScriptFinger, p.x, p.y);
    }
    std::erase_if(_drags, [&](const Running& d) { return d.started && now >= d.event.at + d.event.over - 1e-9; });
    for (auto& h : _holds) {
        const engine::Key k = *engine::KeyFromName(h.event.name);
        if (!h.started) {
            input->KeyDown(k);
            h.started = true;
        }
        // The erase below uses the same test, so the key goes up once, in the call that drops the
        // hold. "hold" at 2 for 1.5 lifts in the first call at 3.5 or later; a length of 0 goes
        // down and up in one call.
        if (now >= h.event.at + h.event.over - 1e-9) input->KeyUp(k);
    }
    std::erase_if(_holds, [&](const Running& h) { return now >= h.event.at + h.event.over - 1e-9; });
    // The lift happens inside the test, which runs once per entry, so each press is released
    // exactly as it leaves the list. It uses the point where the finger went down, not where the
    // object is now.
    std::erase_if(_presses, [&](const Running& p) {
        if (now < p.event.at + p.event.over - 1e-9) return false;
        input->PointerUp(kTapFinger, p.event.from.x, p.event.from.y);
        return true;
    });
    return !_quit;
}

}  // namespace graze::app
