#pragma once
// Input: pointers (touches, mouse buttons), keys and typed text for one World.
//
// The host queues what happened between frames; it all settles at the start of the next frame
// (Phase::FrameStart), so during a frame the state is stable and every component reads the same.
// Positions are pixels with the origin at the bottom-left of the screen, like the rest of the
// engine's screen space: a host whose window reports top-left coordinates flips y before calling.
//
// A phase is never lost: a pointer that goes down and up between two frames shows Began in one
// frame and Ended in the next, and a key tapped between two frames is down in one frame and up in
// the next. Events after such a one wait for the next frame too, so their order is kept.
//
// The UI sees each pointer event first (SetPointerFilter). A pointer whose event the UI took is the
// UI's until it lifts: the gesture host does not see the rest of its gesture, and a gesture that
// had already seen it sees it canceled.
//
// Index: keys · pointers · the UI filter · Input.
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

// ---------------------------------------------------------------- keys

enum class Key : uint8_t {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Escape,
    Enter,
    Backspace,
    Space,
    Left,
    Right,
    Up,
    Down,
    Count
};

// "A", "7", "Escape", "Left"... as headless scripts write them.
const char* KeyName(Key key);
// The key a script names (case-insensitive), or nothing.
std::optional<Key> KeyFromName(std::string_view name);

// ---------------------------------------------------------------- pointers

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

const char* TouchPhaseName(TouchPhase phase);

// One pointer as this frame sees it. A pointer that Ended or was Canceled is listed for that one
// frame and gone in the next.
struct Touch {
    int id = 0;  // the host's pointer id: a finger, or a mouse button
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};
    // Movement since the last frame; in its Began frame, since it went down.
    glm::vec2 deltaPosition{0.0f};
    glm::vec2 startPosition{0.0f};
    bool takenByUI = false;  // the UI filter took it: gestures do not see it
};

// ---------------------------------------------------------------- the UI filter

enum class PointerEventType : uint8_t { Down, Move, Up, Cancel };

// One pointer event as the host sent it; a Cancel carries the pointer's last position.
struct PointerEvent {
    PointerEventType type = PointerEventType::Down;
    int id = 0;
    glm::vec2 position{0.0f};
};

// Returns true when the UI took the event. Called while the frame's events settle, in the order the
// host sent them, for every event of every pointer (also for pointers the UI already holds).
using PointerFilter = std::function<bool(const PointerEvent&)>;

// ---------------------------------------------------------------- Input

class Input {
public:
    // Typed text carries the editing keys in their place among the characters.
    static constexpr char32_t kBackspace = U'\b';
    static constexpr char32_t kEnter = U'\n';
    static constexpr char32_t kEscape = U'\x1b';

    // Hooks into `world`'s frame; lives as long as the world: world.Emplace<Input>(world).
    explicit Input(World& world);
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // ---- host side: queued, settled at the start of the next frame
    void PointerDown(int id, float x, float y);
    void PointerMove(int id, float x, float y);  // a move of a pointer that is not down is a hover: ignored
    void PointerUp(int id, float x, float y);
    void PointerCancel(int id);
    // A KeyDown for a key already held is the host's auto-repeat: it only repeats Backspace in the text.
    void KeyDown(Key key);
    void KeyUp(Key key);
    // A typed character; control characters are dropped (Enter, Backspace and Escape come as keys).
    void TextInput(char32_t c);
    // The window lost focus: every held key goes up and every pointer is canceled.
    void ReleaseAll();

    // The UI's filter; an empty one lets everything through to the gestures.
    void SetPointerFilter(PointerFilter filter) { _filter = std::move(filter); }

    // ---- game side: stable during a frame
    // Every pointer of this frame, oldest first, the UI's included.
    const std::vector<Touch>& touches() const { return _touches; }
    int touchCount() const { return static_cast<int>(_touches.size()); }
    const Touch* FindTouch(int id) const;
    // The oldest pointer of this frame, or null.
    const Touch* primary() const { return _touches.empty() ? nullptr : &_touches.front(); }
    // Where the primary pointer is, or where the last one was.
    glm::vec2 primaryPosition() const { return _lastPrimary; }
    // What the gesture host sees: the pointers the UI does not hold.
    const std::vector<Touch>& gestureTouches() const { return _gestureTouches; }

    bool GetKey(Key key) const { return Has(key, kHeld); }
    bool GetKeyDown(Key key) const { return Has(key, kPressed); }
    bool GetKeyUp(Key key) const { return Has(key, kReleased); }
    bool anyKey() const;

    // This frame's typed text in order, with kBackspace, kEnter and kEscape where those keys went down.
    const std::u32string& inputString() const { return _text; }

private:
    enum class Kind : uint8_t { Down, Move, Up, Cancel, KeyDown, KeyUp, Text, ReleaseAll };
    struct Queued {
        Kind kind;
        Key key;
        int id;
        glm::vec2 position;
        char32_t character;
    };
    static constexpr uint8_t kHeld = 1, kPressed = 2, kReleased = 4;

    bool Has(Key key, uint8_t bit) const;
    void Queue(Queued event) { _queue.push_back(event); }
    void Settle();
    // False when the event must wait for the next frame so that no phase is lost.
    bool Apply(const Queued& e);
    bool ApplyPointer(const Queued& e);
    bool ApplyKey(const Queued& e);
    bool ApplyReleaseAll();
    void Filter(Touch& touch, PointerEventType type);
    Touch* Find(int id);

    std::vector<Queued> _queue;
    std::vector<Touch> _touches;
    std::vector<Touch> _gestureTouches;
    std::vector<int> _takenMidGesture;
    std::array<uint8_t, static_cast<size_t>(Key::Count)> _keys{};
    std::u32string _text;
    PointerFilter _filter;
    glm::vec2 _lastPrimary{0.0f};
};

}  // namespace engine
