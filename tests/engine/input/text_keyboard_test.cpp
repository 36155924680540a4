/*
 * Checks the text keyboard that is fed by the host's key and character events. Opening it returns
 * a session that holds the text and a status; the world step passes typed input to the current
 * session until it is finished, canceled, closed or replaced. Typed input needs frames to arrive,
 * while calls such as SetText, Close, Submit and Cancel act at once. Input must be in the world
 * before the keyboard is installed.
 */
#include "engine/input/text_keyboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace {

using engine::HostTextKeyboard;
using engine::Input;
using engine::Key;
using engine::KeyboardOptions;
using engine::KeyboardStatus;
using engine::KeyboardType;

class Keyboard : public ::testing::Test {
protected:
    engine::World world;
    Input& input = world.Emplace<Input>(world);
    HostTextKeyboard& keyboard = HostTextKeyboard::Install(world);

    void Frame() { world.Step(1.0f / 60); }
    void Type(std::u32string_view text) {
        for (char32_t c : text) input.TextInput(c);
    }
    // Queues press and release together. The release waits for the following frame and holds back
    // what is typed after it, which is why tests that type after a Press step twice.
    void Press(Key key) {
        input.KeyDown(key);
        input.KeyUp(key);
    }
};

TEST_F(Keyboard, TheWorldProvidesItAsTheTextKeyboard) {
    // It is found under the general TextKeyboard type, so game code need not know which
    // implementation is installed.
    EXPECT_EQ(world.Get<engine::TextKeyboard>(), &keyboard);
    auto session = world.Get<engine::TextKeyboard>()->Open("");
    EXPECT_EQ(keyboard.current(), session.get());
    EXPECT_TRUE(keyboard.visible());
}

TEST_F(Keyboard, TypingBackspaceAndEnterFinishDone) {
    auto session = keyboard.Open("Ma");
    EXPECT_EQ(session->status(), KeyboardStatus::Visible);
    Type(U"x");
    Press(Key::Backspace);
    Type(U"ya");
    // This frame applies the x and the Backspace that removes it, leaving "Ma". The next one
    // settles the release and then "ya".
    Frame();
    EXPECT_EQ(session->text(), "Ma") << "what follows a key released in its own frame waits a frame";
    Frame();
    EXPECT_EQ(session->text(), "Maya");
    EXPECT_TRUE(session->active());

    Press(Key::Enter);
    Type(U"!");  // after Done nothing more goes in
    Frame();
    EXPECT_EQ(session->status(), KeyboardStatus::Done);
    EXPECT_EQ(session->text(), "Maya");
    EXPECT_EQ(keyboard.current(), nullptr);

    Type(U"zz");
    // Two steps, so that input held back behind the Enter release has settled too before the text
    // is compared.
    Frame();
    Frame();
    EXPECT_EQ(session->text(), "Maya") << "a finished session keeps its text";
}

TEST_F(Keyboard, EscapeCancels) {
    auto session = keyboard.Open("Bob");
    Type(U"by");
    // Escape settles in the same frame as the letters ahead of it, so a single step is enough.
    Press(Key::Escape);
    Frame();
    EXPECT_EQ(session->status(), KeyboardStatus::Canceled);
    EXPECT_FALSE(keyboard.visible());
}

TEST_F(Keyboard, TheCharacterLimitCountsCharactersNotBytes) {
    KeyboardOptions options;
    options.characterLimit = 3;
    auto session = keyboard.Open("", options);
    // Each é takes two bytes in UTF-8, so the three characters kept are five bytes long. The s is
    // the fourth character and is dropped.
    Type(U"\u00e9t\u00e9s");
    Frame();
    EXPECT_EQ(session->text(), "\u00e9t\u00e9");
    EXPECT_EQ(session->length(), 3);
    // Removes the whole last é and not one of its bytes. That leaves room for the a, while the b
    // is over the limit again.
    Press(Key::Backspace);
    Type(U"ab");
    Frame();
    Frame();
    EXPECT_EQ(session->text(), "\u00e9ta");

    auto cut = keyboard.Open("abcdef", options);
    EXPECT_EQ(cut->text(), "abc");
}

TEST_F(Keyboard, BackspaceOnEmptyTextDoesNothing) {
    auto session = keyboard.Open("");
    // The a typed afterwards shows that the session is still open and usable.
    Press(Key::Backspace);
    Type(U"a");
    Frame();
    Frame();
    EXPECT_EQ(session->text(), "a");
}

TEST_F(Keyboard, EachKeyboardTypeTakesItsCharacters) {
    struct Case {
        KeyboardType type;
        bool multiline;
        std::string set;
        std::string expected;
    };
    // Characters that do not fit are left out and the rest closes up, with nothing put in their
    // place. Spaces survive in Ascii but not on the two pads, a line break needs multiline, and
    // bytes that are not valid UTF-8 are dropped.
    const Case cases[] = {
        {KeyboardType::Default, false, "Zo\u00e9 42!", "Zo\u00e9 42!"},
        {KeyboardType::Ascii, false, "Zo\u00e9 42!", "Zo 42!"},
        {KeyboardType::NumberPad, false, "a1-2 3", "123"},
        {KeyboardType::PhonePad, false, "+33 (1) #9*", "+331#9*"},
        {KeyboardType::Default, false, "two\nlines", "twolines"},
        {KeyboardType::Default, true, "two\nlines", "two\nlines"},
        {KeyboardType::Default, false, "bad\xff utf8\xc3", "bad utf8"},
    };
    for (const Case& c : cases) {
        KeyboardOptions options;
        options.type = c.type;
        options.multiline = c.multiline;
        auto session = keyboard.Open("", options);
        session->SetText(c.set);
        EXPECT_EQ(session->text(), c.expected) << c.set;
    }
}

TEST_F(Keyboard, OpeningAnotherTakesTheFocus) {
    auto first = keyboard.Open("one");
    auto second = keyboard.Open("two");
    // One session is current at a time. The first loses the focus as soon as the second opens,
    // without a step, and keeps its text.
    EXPECT_EQ(first->status(), KeyboardStatus::LostFocus);
    Type(U"!");
    Frame();
    EXPECT_EQ(first->text(), "one");
    EXPECT_EQ(second->text(), "two!");
}

TEST_F(Keyboard, TheGameCanCloseIt) {
    auto session = keyboard.Open("x");
    session->Close();
    EXPECT_EQ(session->status(), KeyboardStatus::LostFocus);
    EXPECT_EQ(keyboard.current(), nullptr);
    Type(U"y");
    Frame();
    EXPECT_EQ(session->text(), "x");
}

TEST_F(Keyboard, AHeadlessScriptSubmitsOrCancels) {
    KeyboardOptions options;
    options.characterLimit = 5;
    auto session = keyboard.Open("old", options);
    // The answer replaces "old" and is then cut to five characters. No step is needed.
    EXPECT_TRUE(keyboard.Submit("Clementine"));
    EXPECT_EQ(session->status(), KeyboardStatus::Done);
    EXPECT_EQ(session->text(), "Cleme") << "a script's answer obeys the limit too";

    auto other = keyboard.Open("keep");
    EXPECT_TRUE(keyboard.Cancel());
    EXPECT_EQ(other->status(), KeyboardStatus::Canceled);
    EXPECT_EQ(other->text(), "keep");

    // Both sessions are over by now, so each call returns false and logs one message, which gives
    // the count of 2.
    engine::log::MemorySink log;
    EXPECT_FALSE(keyboard.Submit("late"));
    EXPECT_FALSE(keyboard.Cancel());
    EXPECT_EQ(log.Count("no keyboard open"), 2);
}

TEST(KeyboardSetup, NeedsTheWorldsInput) {
    engine::World world;
    EXPECT_THROW(HostTextKeyboard::Install(world), std::logic_error);
}

}  // namespace
