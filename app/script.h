#pragma once
// Headless scripts: JSON lines of timed inputs, replayed against the real game.
//
//   {"at": 0.5, "down": [540, 1800]}       a finger down (pixels, origin top-left as in a screenshot)
//   {"at": 0.6, "move": [540, 1700]}  {"at": 0.7, "up": [540, 1700]}
//   {"at": 1, "drag": {"from": [540, 1800], "to": [540, 1400], "over": 2}}
//   {"at": 2, "key": "H"}   {"at": 2, "hold": "K", "for": 1.5}
//   {"at": 3, "click": "ButtonPlay"}      the centre of that object's UI rect
//   {"at": 3, "press": "buttonUpgrade0", "for": 2.5}   a finger held there that long
//   {"at": 3, "enter": "UpgradePlace"}    the player stands on that building's entrance zone, whose
//                                         own rules decide (a locked entrance does nothing, and
//                                         a player already on the zone does not enter again);
//                                         "UpgradePlace", "SpellPlace" or "PensionPlace"
//   {"at": 3, "bonus": "FIRE"}            the player is granted that bonus, as a watched ad grants it
//                                         (a BonusType name: FIRE, RESCUE_ANIMAL, NONE)
//   {"at": 4, "pause": true}   {"at": 9, "quit": true}
// Times are seconds of real (unscaled) time since the start, so an ad freezing the game does not
// shift what comes after it.
// A script is a regular file of at most kMaxScriptBytes (4 MB: hours of dense input); a folder,
// a device, a pipe or a bigger file is refused before it is read (ReadScriptFile).
#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace graze::app {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Drag, Key, Hold, Click, Press, Enter, Bonus, Pause, Quit };
    Kind kind = Kind::Down;
    double at = 0;
    glm::vec2 from{0}, to{0};  // pixels, top-left origin
    double over = 0;           // drag, hold and press length
    std::string name;          // key, object or bonus name
    bool flag = false;         // pause on/off
    int line = 0;
};

struct Script {
    std::vector<ScriptEvent> events;  // sorted by time, file order kept among equal times
};

inline constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;

// The text of the script file `path` into `text`, or an error naming the file and why it is refused.
std::string ReadScriptFile(const std::string& path, std::string& text);

// The script in `text`, or an error naming `fileName` and the line.
std::string ParseScript(const std::string& text, const std::string& fileName, Script& out);

// Feeds a script into a world frame by frame.
class ScriptPlayer {
public:
    ScriptPlayer(Script script, int screenHeight) : _script(std::move(script)), _screenHeight(screenHeight) {}
    // Everything due by `now` (seconds), before the frame runs. False once the script asked to quit.
    bool Apply(engine::World& world, double now);
    bool finished() const {
        return _next >= _script.events.size() && _drags.empty() && _holds.empty() && _presses.empty();
    }

private:
    struct Running {
        ScriptEvent event;
        bool started = false;
    };
    glm::vec2 Pixels(glm::vec2 topLeft) const { return {topLeft.x, static_cast<float>(_screenHeight) - topLeft.y}; }
    void Click(engine::World& world, const ScriptEvent& e);
    // The screen centre of the UI object the event names; said and nothing when there is none.
    static std::optional<glm::vec2> CentreOf(engine::World& world, const ScriptEvent& e, const char* verb);
    void Enter(engine::World& world, const ScriptEvent& e);
    static void Bonus(engine::World& world, const ScriptEvent& e);

    Script _script;
    int _screenHeight;
    size_t _next = 0;
    std::vector<Running> _drags;
    std::vector<Running> _holds;
    std::vector<Running> _presses;  // `from` holds where the finger went down
    std::vector<int> _pendingKeyUps;
    std::vector<glm::vec2> _pendingClickUps;
    bool _quit = false;
};

}  // namespace graze::app
