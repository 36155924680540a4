// The widgets' layout file: a species picture per species, in their order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "game/content/data/ui_layouts.h"

namespace {

using Tarvek::content::ParseUiLayoutFile;
using Tarvek::content::UiLayouts;

// Gives an empty string when the file cannot be opened, and the tests then fail at parsing.
std::string Shipped() {
    std::ifstream in(std::string(GRAZE_ASSETS_DIR) + "/ui/widgets.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(WidgetsLayout, TheShippedFileReads) {
    UiLayouts layouts;
    ASSERT_EQ(ParseUiLayoutFile("ui/widgets.json", Shipped(), "widgets.json", layouts), "");
    // An ASSERT, because the next line indexes the list and must not run on a shorter one.
    ASSERT_EQ(layouts.widgets.animals.size(), 7u);
    EXPECT_EQ(layouts.widgets.animals[1].name, "DONKEY");
    EXPECT_EQ(layouts.widgets.cardButton.label->text, "GREAT!");
}

TEST(WidgetsLayout, EveryProblemWithTheSpeciesPicturesIsNamed) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and work
        // on the document they are given.
        void (*change)(nlohmann::json&);
        const char* message;
    };
    // The messages are compared whole. Dropping the last picture leaves 6 of 7. Swapping the first
    // two puts two of them out of place, but just the first, at index 0, is reported.
    const Case cases[] = {
        {"one missing", [](nlohmann::json& j) { j["animals"].erase(j["animals"].size() - 1); },
         "widgets.json: animals: expected one picture per species (7), got 6"},
        {"out of order", [](nlohmann::json& j) { std::swap(j["animals"][0], j["animals"][1]); },
         "widgets.json: animals[0].name: expected \"COW\" (the species in their order), got \"DONKEY\""},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, so one case's damage does not carry over into the next.
        nlohmann::json doc = nlohmann::json::parse(Shipped());
        c.change(doc);
        UiLayouts layouts;
        EXPECT_EQ(ParseUiLayoutFile("ui/widgets.json", doc.dump(), "widgets.json", layouts), c.message) << c.what;
        // Reading is all or nothing: after an error the caller's layouts are left without
        // pictures, not with the good part of a bad list.
        EXPECT_TRUE(layouts.widgets.animals.empty()) << c.what << ": nothing taken from a bad file";
    }
}

}  // namespace
