/*
 * Turns the host's pointer, key and text events into state that holds still for a frame. Host
 * calls check their arguments and queue an event; Settle, at the start of the frame, ages the
 * previous state and applies the queue in order. An event that would hide a begin, press or
 * release from this frame's readers stops the queue, and it and those behind it wait for the next
 * frame. Pointer events also pass through the UI's filter, which decides what the gesture list
 * contains.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {
namespace {

constexpr const char* kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G",      "H",     "I",         "J",     "K",    "L",     "M",  "N",
    "O",    "P", "Q", "R", "S", "T", "U", "V",      "W",     "X",         "Y",     "Z",    "0",     "1",  "2",
    "3",    "4", "5", "6", "7", "8", "9", "Escape", "Enter", "Backspace", "Space", "Left", "Right", "Up", "Down",
};
// This checks the number of names, not their order: a name's index is its Key value, so a new key
// needs its name at the matching place.
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

// ApplyKey indexes `_keys` without a check of its own, so KeyDown and KeyUp must turn bad keys
// away before queueing them.
bool ValidKey(Key key) { return key != Key::None && static_cast<size_t>(key) < static_cast<size_t>(Key::Count); }

bool Lifted(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

}  // namespace

const char* KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "?";
}

std::optional<Key> KeyFromName(std::string_view name) {
    // Starts at 1, so "None" gives nullopt like an unknown name; case is ignored, so "escape"
    // finds Escape.
    for (size_t i = 1; i < std::size(kKeyNames); ++i) {
        const std::string_view known = kKeyNames[i];
        if (known.size() != name.size()) continue;
        bool same = true;
        for (size_t c = 0; c < known.size() && same; ++c)
            same =
                std::tolower(static_cast<unsigned char>(known[c])) == std::tolower(static_cast<unsigned char>(name[c]));
        if (same) return static_cast<Key>(i);
    }
    return std::nullopt;
}

const char* TouchPhaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "Began";
        case TouchPhase::Moved: return "Moved";
        case TouchPhase::Stationary: return "Stationary";
        case TouchPhase::Ended: return "Ended";
        case TouchPhase::Canceled: return "Canceled";
    }
    return "?";
}

Input::Input(World& world) {
    // Room for a busy frame, so steady play settles without allocating.
    _queue.reserve(64);
    _touches.reserve(10);
    _gestureTouches.reserve(10);
    _takenMidGesture.reserve(10);
    _text.reserve(32);
    // Hooks of a phase run in registration order, so a FrameStart hook added after this one reads
    // the settled frame.
    world.AddPhaseHook(Phase::FrameStart, [this] { Settle(); });
}

// ---------------------------------------------------------------- host side

void Input::PointerDown(int id, float x, float y) {
    // A NaN stored as the position would also spoil the next move's delta, which is a difference
    // from it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        log::Warning("Input: pointer {} went down at a non-finite position ({}, {}); ignored", id, x, y);
        return;
    }
    Queue({Kind::Down, Key::None, id, {x, y}, 0});
}

void Input::PointerMove(int id, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        log::Warning("Input: pointer {} moved to a non-finite position ({}, {}); ignored", id, x, y);
        return;
    }
    Queue({Kind::Move, Key::None, id, {x, y}, 0});
}

void Input::PointerUp(int id, float x, float y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        // The pointer is still gone: end it where it last was.
        log::Warning("Input: pointer {} went up at a non-finite position ({}, {}); canceled instead", id, x, y);
        PointerCancel(id);
        return;
    }
    Queue({Kind::Up, Key::None, id, {x, y}, 0});
}

void Input::PointerCancel(int id) { Queue({Kind::Cancel, Key::None, id, {}, 0}); }

void Input::KeyDown(Key key) {
    if (!ValidKey(key)) {
        log::Warning("Input: KeyDown with unknown key {}; ignored", static_cast<int>(key));
        return;
    }
    Queue({Kind::KeyDown, key, 0, {}, 0});
}

void Input::KeyUp(Key key) {
    if (!ValidKey(key)) {
        log::Warning("Input: KeyUp with unknown key {}; ignored", static_cast<int>(key));
        return;
    }
    Queue({Kind::KeyUp, key, 0, {}, 0});
}

void Input::TextInput(char32_t c) {
    // Covers 0x00-0x1f and 0x7f-0x9f. Backspace, Enter and Escape get into the text from ApplyKey,
    // so a host that also sends them as characters does not enter them twice.
    const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    // Surrogate halves are refused, so a host with UTF-16 text must join pairs before calling.
    const bool notACharacter = (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
    if (control || notACharacter) return;
    Queue({Kind::Text, Key::None, 0, {}, c});
}

// Takes its turn in the queue, so presses sent before it are applied first.
void Input::ReleaseAll() { Queue({Kind::ReleaseAll, Key::None, 0, {}, 0}); }

// ---------------------------------------------------------------- game side

const Touch* Input::FindTouch(int id) const {
    for (const Touch& t : _touches)
        if (t.id == id) return &t;
    return nullptr;
}

Touch* Input::Find(int id) {
    for (Touch& t : _touches)
        if (t.id == id) return &t;
    return nullptr;
}

bool Input::Has(Key key, uint8_t bit) const {
    const auto i = static_cast<size_t>(key);
    // Each key has one byte of held, pressed and released bits; a key out of range reads as false.
    return i < _keys.size() && (_keys[i] & bit) != 0;
}

bool Input::anyKey() const {
    // A key released this frame no longer counts, as its held bit is already clear.
    return std::any_of(_keys.begin(), _keys.end(), [](uint8_t k) { return (k & kHeld) != 0; });
}

// ---------------------------------------------------------------- settling

void Input::Settle() {
    // Lifted touches were readable for one whole frame. Removing them before the queue runs lets a
    // waiting Down with the same id begin a new touch.
    std::erase_if(_touches, [](const Touch& t) { return Lifted(t.phase); });
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = glm::vec2(0.0f);
    }
    // Pressed and released last one frame; held carries over until an up or a ReleaseAll.
    for (uint8_t& k : _keys) k &= kHeld;
    _text.clear();

    // Down and Up of one pointer in the same frame: Down applies, Up returns false and stays
    // queued. Next frame the touch has turned Stationary, so Up applies and it shows Ended.
    size_t applied = 0;
    while (applied < _queue.size() && Apply(_queue[applied])) ++applied;
    _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(applied));

    // Built after the queue has run, when it is settled which touches the UI took this frame.
    _gestureTouches.clear();
    for (const Touch& t : _touches) {
        if (!t.takenByUI) {
            _gestureTouches.push_back(t);
        } else if (std::find(_takenMidGesture.begin(), _takenMidGesture.end(), t.id) != _takenMidGesture.end()) {
            // The gestures saw this pointer before the UI took it: for them it ends here.
            Touch canceled = t;
            // Changed on a copy, so the touch itself keeps its real phase for other readers.
            canceled.phase = TouchPhase::Canceled;
            _gestureTouches.push_back(canceled);
        }
    }
    // Forgetting the ids makes the canceled copy appear for one frame; after that the taken touch
    // is left out.
    _takenMidGesture.clear();
    // With no touches left, the last known position stays.
    if (!_touches.empty()) _lastPrimary = _touches.front().position;
}

// False means the event must wait for the next frame; true means it is used up, even if it had no
// effect.
bool Input::Apply(const Queued& e) {
    switch (e.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
        case Kind::Cancel: return ApplyPointer(e);
        case Kind::KeyDown:
        case Kind::KeyUp: return ApplyKey(e);
        case Kind::Text: _text.push_back(e.character); return true;
        case Kind::ReleaseAll: return ApplyReleaseAll();
    }
    return true;
}

void Input::Filter(Touch& touch, PointerEventType type) {
    if (!_filter) return;
    // Asked even for a touch already taken, so the UI still hears of its moves and its end. Once
    // set, takenByUI stays set whatever the filter answers later.
    const bool took = _filter(PointerEvent{type, touch.id, touch.position});
    if (!took || touch.takenByUI) return;
    touch.takenByUI = true;
    // Began this frame: the gestures have not seen it yet, so it simply never reaches them.
    if (touch.phase != TouchPhase::Began) _takenMidGesture.push_back(touch.id);
}

bool Input::ApplyPointer(const Queued& e) {
    Touch* t = Find(e.id);
    switch (e.kind) {
        case Kind::Down: {
            if (!t) {
                Touch fresh;
                fresh.id = e.id;
                fresh.phase = TouchPhase::Began;
                fresh.position = fresh.startPosition = e.position;
                _touches.push_back(fresh);
                // Passes the stored element, not `fresh`, because Filter marks the touch it is
                // given.
                Filter(_touches.back(), PointerEventType::Down);
                return true;
            }
            // Down again after an up this frame: the new gesture starts next frame.
            if (Lifted(t->phase)) return false;
            // Down while already down: the host lost an up; the gesture goes on.
            [[fallthrough]];
        }
        case Kind::Move: {
            if (!t || Lifted(t->phase)) return true;  // a hover
            const glm::vec2 moved = e.position - t->position;
            t->position = e.position;
            // Moves within a frame add up: from x 10 to 14 and then 12 gives +4 and -2, a delta of
            // 2.
            t->deltaPosition += moved;
            // A touch that began this frame stays Began even if it moves, so its start is not
            // missed.
            if (t->phase == TouchPhase::Stationary && moved != glm::vec2(0.0f)) t->phase = TouchPhase::Moved;
            Filter(*t, PointerEventType::Move);
            return true;
        }
        case Kind::Up:
        case Kind::Cancel: {
            if (!t || Lifted(t->phase)) return true;
            // It began this frame: show Began now and the end next frame.
            if (t->phase == TouchPhase::Began) return false;
            if (e.kind == Kind::Up) {
                // The stretch up to the lifting point counts as movement. A cancel carries no
                // position, so that touch ends where it last was.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                t->phase = TouchPhase::Ended;
                Filter(*t, PointerEventType::Up);
            } else {
                t->phase = TouchPhase::Canceled;
                Filter(*t, PointerEventType::Cancel);
            }
            return true;
        }
        default: return true;
    }
}

bool Input::ApplyKey(const Queued& e) {
    uint8_t& k = _keys[static_cast<size_t>(e.key)];
    if (e.kind == Kind::KeyDown) {
        if (k & kReleased) return false;  // tapped again after a release this frame: next frame
        // A down while held is a key repeat: Backspace deletes again, but there is no new press,
        // and Enter and Escape add nothing.
        if (k & kHeld) {
            if (e.key == Key::Backspace) _text.push_back(kBackspace);
            return true;
        }
        k |= kHeld | kPressed;
        if (e.key == Key::Backspace) _text.push_back(kBackspace);
        if (e.key == Key::Enter) _text.push_back(kEnter);
        if (e.key == Key::Escape) _text.push_back(kEscape);
        return true;
    }
    // An up for a key not held, such as one arriving after ReleaseAll, is dropped.
    if (!(k & kHeld)) return true;
    if (k & kPressed) return false;  // pressed this frame: it goes up next frame
    k = static_cast<uint8_t>((k & ~kHeld) | kReleased);
    return true;
}

bool Input::ApplyReleaseAll() {
    // Both checks come before any change: the event is applied again from the start next frame, so
    // it must not be left half done. Waiting also lets a fresh press or touch be seen first.
    for (uint8_t k : _keys)
        if (k & kPressed) return false;
    for (const Touch& t : _touches)
        if (t.phase == TouchPhase::Began) return false;
    for (uint8_t& k : _keys)
        if (k & kHeld) k = kReleased;
    for (Touch& t : _touches) {
        // A touch that already ended this frame stays Ended, and the UI is not told of a second
        // end.
        if (Lifted(t.phase)) continue;
        t.phase = TouchPhase::Canceled;
        Filter(t, PointerEventType::Cancel);
    }
    return true;
}

}  // namespace engine
