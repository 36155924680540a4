#pragma once
// The on-screen text keyboard: game code opens it through the World's TextKeyboard service and
// reads the session it gets back; the host decides how typing arrives.
//
//   auto kb = world.Get<engine::TextKeyboard>()->Open(name, {.characterLimit = 12});
//   ... each frame: if (kb->status() == engine::KeyboardStatus::Done) SetName(kb->text());
//
// HostTextKeyboard serves the desktop and headless hosts: typing comes through Input (characters,
// Backspace deletes, Enter is Done, Escape is Canceled) and a headless script answers with Submit
// or Cancel. Only one session types at a time; opening another takes the focus from the first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Input;
class World;

enum class KeyboardType : uint8_t {
    Default,
    Ascii,      // printable ASCII only
    NumberPad,  // digits only
    PhonePad,   // digits and + * #
    Email,
    Url,
    Search,
};

struct KeyboardOptions {
    KeyboardType type = KeyboardType::Default;
    bool autocorrection = true;
    bool multiline = false;  // line breaks are text; otherwise they are refused
    bool secure = false;     // a password: the host's view hides it
    bool alert = false;
    std::string placeholder;
    int characterLimit = 0;  // in characters (code points); 0 is no limit
};

enum class KeyboardStatus : uint8_t { Visible, Done, Canceled, LostFocus };

const char* KeyboardStatusName(KeyboardStatus status);

// One opening of the keyboard. Text is UTF-8; everything that enters it, typed or set, goes through
// the same rules: the keyboard type's characters, line breaks only when multiline, the limit.
class KeyboardSession {
public:
    KeyboardSession(std::string_view text, KeyboardOptions options);

    bool active() const { return _status == KeyboardStatus::Visible; }
    KeyboardStatus status() const { return _status; }
    const std::string& text() const { return _text; }
    int length() const { return static_cast<int>(_chars.size()); }
    const KeyboardOptions& options() const { return _options; }

    // ---- game side
    // Characters the rules refuse are left out; what is over the limit is cut.
    void SetText(std::string_view text);
    // The game puts the keyboard away.
    void Close() { Finish(KeyboardStatus::LostFocus); }

    // ---- keyboard side (the providers)
    // False when refused: closed, not this keyboard's kind of character, or at the limit.
    bool Type(char32_t c);
    bool Backspace();
    // Ends the session with Done, Canceled or LostFocus; a closed session stays as it ended.
    void Finish(KeyboardStatus status);

private:
    bool Accepts(char32_t c) const;
    void Encode();

    KeyboardOptions _options;
    KeyboardStatus _status = KeyboardStatus::Visible;
    std::u32string _chars;
    std::string _text;
};

// The provider game code opens keyboards through; the World holds one as a service.
class TextKeyboard {
public:
    virtual ~TextKeyboard() = default;
    virtual std::shared_ptr<KeyboardSession> Open(std::string_view text, const KeyboardOptions& options = {}) = 0;
    // The session being typed into, or null.
    virtual KeyboardSession* current() const = 0;
    bool visible() const { return current() != nullptr; }
};

class HostTextKeyboard final : public TextKeyboard {
public:
    // Needs the world's Input (emplace it first); typing settles right after the input does.
    explicit HostTextKeyboard(World& world);
    // Emplaces one in `world` and provides it as the world's TextKeyboard.
    static HostTextKeyboard& Install(World& world);

    std::shared_ptr<KeyboardSession> Open(std::string_view text, const KeyboardOptions& options = {}) override;
    KeyboardSession* current() const override;

    // ---- headless scripts, between frames
    // Replaces the open session's text (by the session's rules) and ends it with Done. False, with
    // a warning, when no keyboard is open.
    bool Submit(std::string_view text);
    bool Cancel();

private:
    void Settle();

    Input& _input;
    std::shared_ptr<KeyboardSession> _current;
};

}  // namespace engine
