/*
 * Runs text entry sessions and feeds them from the world's Input. At each frame start
 * HostTextKeyboard hands the frame's typed characters in order to the current session, which
 * filters them and changes its text or ends. A session holds its text twice, as code points for
 * counting and deleting and as UTF-8 for reading, and every edit must keep the two in step. The
 * Input has to be in the world before the keyboard is constructed.
 */
#include "engine/input/text_keyboard.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xfffd;

// UTF-8 to code points; a malformed sequence becomes one U+FFFD and decoding goes on after it.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        // The smallest value that needs this sequence length. It rejects overlong forms: the bytes
        // C0 80 decode to 0, which is below 0x80, and so become U+FFFD.
        char32_t c = 0, minimum = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xe0) == 0xc0) {
            extra = 1, c = b & 0x1f, minimum = 0x80;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2, c = b & 0x0f, minimum = 0x800;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3, c = b & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead byte from 0xf8 up costs one byte and gives one
            // replacement.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        // Stops at the first byte that is not a continuation and leaves it for the next round, so
        // E2 82 41 gives U+FFFD and then "A" instead of swallowing the letter.
        for (; j < s.size() && j <= i + static_cast<size_t>(extra); ++j) {
            const auto cont = static_cast<unsigned char>(s[j]);
            if ((cont & 0xc0) != 0x80) break;
            c = (c << 6) | (cont & 0x3f);
        }
        const bool whole = j == i + 1 + static_cast<size_t>(extra);
        // A sequence cut short, an overlong form, a surrogate or a value past the end of Unicode
        // fails here. C3 A9 passes: 3 shifted by 6 bits, or 0x29, is 0xE9.
        const bool valid = whole && c >= minimum && c <= 0x10ffff && !(c >= 0xd800 && c <= 0xdfff);
        out.push_back(valid ? c : kReplacement);
        i = j;
    }
    return out;
}

// Writes one code point as one to four UTF-8 bytes, six bits in each byte after the lead. U+20AC,
// for example, becomes E2 82 AC.
void Append(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Throwing here, inside the constructor's initializer, means the keyboard's reference member is
// never bound to a null pointer.
Input& InputOf(World& world) {
    Input* input = world.Get<Input>();
    if (!input) throw std::logic_error("HostTextKeyboard needs the world's Input: emplace engine::Input first");
    return *input;
}

}  // namespace

const char* KeyboardStatusName(KeyboardStatus status) {
    switch (status) {
        case KeyboardStatus::Visible: return "Visible";
        case KeyboardStatus::Done: return "Done";
        case KeyboardStatus::Canceled: return "Canceled";
        case KeyboardStatus::LostFocus: return "LostFocus";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return "?";
}

// ---------------------------------------------------------------- session

KeyboardSession::KeyboardSession(std::string_view text, KeyboardOptions options) : _options(std::move(options)) {
    if (_options.characterLimit < 0) {
        log::Warning("TextKeyboard: characterLimit {} is negative; no limit", _options.characterLimit);
        _options.characterLimit = 0;
    }
    SetText(text);
}

// The line break is decided first because it would otherwise fall to the control character test; a
// multiline number pad therefore takes it too. Refusing U+FFFD drops whatever Decode could not
// read. Email, Url and Search add no restriction of their own.
bool KeyboardSession::Accepts(char32_t c) const {
    if (c == U'\n') return _options.multiline;
    if (c < 0x20 || c == 0x7f || c == kReplacement) return false;
    switch (_options.type) {
        case KeyboardType::Ascii: return c < 0x7f;
        case KeyboardType::NumberPad: return IsDigit(c);
        case KeyboardType::PhonePad: return IsDigit(c) || c == U'+' || c == U'*' || c == U'#';
        default: return true;
    }
}

void KeyboardSession::Encode() {
    _text.clear();
    for (char32_t c : _chars) Append(_text, c);
}

// Refused characters do not use up the limit: on a number pad with limit 3, "1a234" becomes "123".
void KeyboardSession::SetText(std::string_view text) {
    _chars.clear();
    const size_t limit = _options.characterLimit > 0 ? static_cast<size_t>(_options.characterLimit) : SIZE_MAX;
    for (char32_t c : Decode(text)) {
        if (_chars.size() >= limit) break;
        if (Accepts(c)) _chars.push_back(c);
    }
    Encode();
}

bool KeyboardSession::Type(char32_t c) {
    if (!active() || !Accepts(c)) return false;
    if (_options.characterLimit > 0 && _chars.size() >= static_cast<size_t>(_options.characterLimit)) return false;
    _chars.push_back(c);
    // Adding at the end needs only the new character's bytes, so the rest is not encoded again.
    Append(_text, c);
    return true;
}

// Removes one code point, which may be several bytes in the UTF-8 text, so that text is rebuilt. A
// letter followed by a combining accent loses only the accent.
bool KeyboardSession::Backspace() {
    if (!active() || _chars.empty()) return false;
    _chars.pop_back();
    Encode();
    return true;
}

// The first ending wins: a Close after Done leaves the status at Done. Visible is ignored, so this
// cannot reopen a session.
void KeyboardSession::Finish(KeyboardStatus status) {
    if (!active() || status == KeyboardStatus::Visible) return;
    _status = status;
}

// ---------------------------------------------------------------- host keyboard

HostTextKeyboard::HostTextKeyboard(World& world) : _input(InputOf(world)) {
    // The hook keeps a raw pointer to this object, so the keyboard must stay alive and in place as
    // long as the world can run it.
    world.AddPhaseHook(Phase::FrameStart, [this] { Settle(); });
}

HostTextKeyboard& HostTextKeyboard::Install(World& world) {
    HostTextKeyboard& keyboard = world.Emplace<HostTextKeyboard>(world);
    world.Provide<TextKeyboard>(&keyboard);
    return keyboard;
}

std::shared_ptr<KeyboardSession> HostTextKeyboard::Open(std::string_view text, const KeyboardOptions& options) {
    // A session that already ended keeps its status, since Finish ignores it. The previous caller
    // can go on reading its own session through the shared pointer.
    if (_current) _current->Finish(KeyboardStatus::LostFocus);
    _current = std::make_shared<KeyboardSession>(text, options);
    return _current;
}

// An ended session stays in the member until the next Settle or Open, so being set is not enough
// to count as open.
KeyboardSession* HostTextKeyboard::current() const { return _current && _current->active() ? _current.get() : nullptr; }

bool HostTextKeyboard::Submit(std::string_view text) {
    KeyboardSession* session = current();
    if (!session) {
        log::Warning("TextKeyboard: Submit(\"{}\") with no keyboard open", text);
        return false;
    }
    session->SetText(text);
    session->Finish(KeyboardStatus::Done);
    return true;
}

bool HostTextKeyboard::Cancel() {
    KeyboardSession* session = current();
    if (!session) {
        log::Warning("TextKeyboard: Cancel with no keyboard open");
        return false;
    }
    session->Finish(KeyboardStatus::Canceled);
    return true;
}

void HostTextKeyboard::Settle() {
    if (_current && !_current->active()) _current.reset();
    if (!_current) return;
    // Editing keys act at their place in the text: "a", "b", Backspace, Enter leaves "a" with
    // Done.
    for (char32_t c : _input.inputString()) {
        if (c == Input::kBackspace) {
            _current->Backspace();
        } else if (c == Input::kEnter) {
            _current->Finish(KeyboardStatus::Done);
        } else if (c == Input::kEscape) {
            _current->Finish(KeyboardStatus::Canceled);
        } else {
            _current->Type(c);
        }
        // What follows the ending key in the same frame is dropped: "ab", Enter, "c" leaves "ab".
        if (!_current->active()) break;
    }
}

}  // namespace engine
