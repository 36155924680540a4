/*
 * Builds one fixed, crowded screen under a given root, so that the frame and image tests count
 * draw calls on the same content. A local helper creates each object and applies its layout;
 * graphics are then added in drawing order, since later siblings and children cover earlier ones.
 * The sprites come from the UI's shared atlas, which is what lets the screen go out in one draw
 * call. A caller that passes ownTexture also gets a picture without a sprite, and can give it a
 * separate texture to break that run.
 */
#pragma once
// The kind of screen the game shows, for counting draw calls: a top bar of counters (icon, number
// with an outline), three bars, and a panel with a shadow, a title and two buttons with icons.
#include <string>

#include "ui_fixture.h"

namespace uitest {

// A screen of the kind the game shows: panels, shadows, bars, labels, buttons and icons.
inline void BuildFullScreen(UISystem& ui, engine::Transform* root, Image** ownTexture = nullptr) {
    engine::World& world = root->gameObject().world();
    // A Layout lists the lower anchor, the upper anchor, the pivot, the size and the position.
    // Where the anchors differ on an axis, the size is added to the distance between them. Objects
    // made with an empty layout are stretched afterwards.
    auto make = [&](const char* name, engine::Transform* parent, Layout l) {
        engine::GameObject* o = CreateUIObject(world, name, parent);
        Apply(*o->GetComponent<RectTransform>(), l);
        return o;
    };
    // Spans the root's width less 48, so 24 units stay free on each side, and hangs 24 below the
    // top edge.
    engine::GameObject* top = make("TopBar", root, {{0, 1}, {1, 1}, {0.5f, 1}, {-48, 160}, {0, -24}});
    Image* topBack = top->AddComponent<Image>();
    topBack->SetSprite(ui.sprite(SpriteShape::RoundedRect));
    topBack->SetType(ImageType::Sliced);
    topBack->SetColor(Color(0.1f, 0.1f, 0.2f, 0.8f));
    const SpriteShape icons[] = {SpriteShape::Star, SpriteShape::Coin, SpriteShape::Heart, SpriteShape::Egg};
    // The slots start at 0, 1/4, 1/2 and 3/4 of the bar's width, each moved 20 units to the right.
    for (int i = 0; i < 4; ++i) {
        engine::GameObject* slot =
            make("Counter", &top->transform(), {{0.25f * i, 0.5f}, {0.25f * i, 0.5f}, {0, 0.5f}, {280, 120}, {20, 0}});
        Image* icon = make("Icon", &slot->transform(), {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {100, 100}, {0, 0}})
                          ->AddComponent<Image>();
        icon->SetSprite(ui.sprite(icons[i]));
        // Narrowing by 110 and shifting by 55 moves the left edge alone: in a slot 280 wide the
        // number runs from 110 to 280, clear of the icon's 100 units.
        Text* count =
            make("Count", &slot->transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-110, 0}, {55, 0}})->AddComponent<Text>();
        // Gives 1200, 1237, 1274 and 1311, so the counters need a variety of digits.
        count->SetText(std::to_string(1200 + i * 37));
        count->SetFontSize(64);
        count->SetAlignment(TextAnchor::MiddleLeft);
        count->SetOutline(Color(0, 0, 0, 1), 4);
    }
    // The bars are 60 tall and 90 apart, which leaves 30 between them.
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* bar =
            make("Bar", root, {{0.1f, 0.7f}, {0.9f, 0.7f}, {0.5f, 0.5f}, {0, 60}, {0, -90.0f * i}});
        Image* back = bar->AddComponent<Image>();
        // The circle's borders reach almost to its middle, so slicing it on a long rect gives a
        // bar with round ends.
        back->SetSprite(ui.sprite(SpriteShape::Circle));
        back->SetType(ImageType::Sliced);
        back->SetColor(Color(0, 0, 0, 0.5f));
        engine::GameObject* fill = make("Fill", &bar->transform(), {});
        // Inset by 6 on each side, so the back shows as a rim around the fill.
        fill->GetComponent<RectTransform>()->Stretch({6, 6, 6, 6});
        Image* f = fill->AddComponent<Image>();
        f->SetType(ImageType::Filled);
        // The three fills are 0.3, 0.5 and 0.7.
        f->SetFillAmount(0.3f + 0.2f * i);
        f->SetColor(Color(0.3f, 0.9f, 0.2f, 1));
    }
    // The panel draws nothing itself; it keeps the shadow and the card together.
    engine::GameObject* panel = make("Panel", root, {{0.5f, 0.35f}, {0.5f, 0.35f}, {0.5f, 0.5f}, {900, 600}, {0, 0}});
    // Made before the card, so that it is drawn beneath it.
    engine::GameObject* shadow = make("Shadow", &panel->transform(), {});
    // Negative insets push the shadow out beyond the panel, by unequal amounts, so that it looks
    // cast to one side.
    shadow->GetComponent<RectTransform>()->Stretch({-30, -40, -30, -20});
    Image* sh = shadow->AddComponent<Image>();
    sh->SetSprite(ui.sprite(SpriteShape::SoftShadow));
    sh->SetType(ImageType::Sliced);
    sh->SetColor(Color(0, 0, 0, 0.4f));
    engine::GameObject* card = make("Card", &panel->transform(), {});
    card->GetComponent<RectTransform>()->Stretch();
    Image* cardImage = card->AddComponent<Image>();
    cardImage->SetSprite(ui.sprite(SpriteShape::RoundedRect));
    cardImage->SetType(ImageType::Sliced);
    Text* title =
        make("Title", &card->transform(), {{0, 1}, {1, 1}, {0.5f, 1}, {-60, 120}, {0, -30}})->AddComponent<Text>();
    // The accented letters and the ß take glyphs from outside ASCII into the same atlas.
    title->SetText("Évolution prête ! Über Größe");
    title->SetFontSize(56);
    title->SetAlignment(TextAnchor::UpperCenter);
    title->SetColor(Color(0.2f, 0.2f, 0.3f, 1));
    // Each label is also its button's object name, by which the frame test finds "Play"; renaming
    // one breaks that lookup.
    const char* labels[] = {"Play", "Shop"};
    // The buttons are centred at 1/4 and 3/4 of the card's width, which is 225 and 675 of its 900
    // units.
    for (int i = 0; i < 2; ++i) {
        engine::GameObject* b = make(labels[i], &card->transform(),
                                     {{0.25f + 0.5f * i, 0}, {0.25f + 0.5f * i, 0}, {0.5f, 0}, {360, 140}, {0, 40}});
        Image* bi = b->AddComponent<Image>();
        bi->SetSprite(ui.sprite(SpriteShape::RoundedRect));
        bi->SetType(ImageType::Sliced);
        bi->SetColor(i == 0 ? Color(0.2f, 0.7f, 0.3f, 1) : Color(0.9f, 0.6f, 0.1f, 1));
        b->AddComponent<Button>();
        Image* glyph =
            make("Icon", &b->transform(), {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {80, 80}, {24, 0}})->AddComponent<Image>();
        glyph->SetSprite(ui.sprite(i == 0 ? SpriteShape::Play : SpriteShape::Lock));
        // In a button 360 wide the label runs from 90 to 350, its centre moved 40 to the right to
        // leave room for the icon.
        Text* label =
            make("Label", &b->transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, 0}, {40, 0}})->AddComponent<Text>();
        label->SetText(labels[i]);
        label->SetFontSize(60);
        label->SetAlignment(TextAnchor::MiddleCenter);
    }
    // Centred 10 units in from the card's top-right corner, so 35 of its 90 units stick out on
    // both axes.
    Image* close =
        make("Close", &card->transform(), {{1, 1}, {1, 1}, {0.5f, 0.5f}, {90, 90}, {-10, -10}})->AddComponent<Image>();
    close->SetSprite(ui.sprite(SpriteShape::Cross));
    close->gameObject().AddComponent<Button>();
    // With a null pointer no photo is made, and the screen has one graphic fewer.
    if (ownTexture) {
        *ownTexture = make("Photo", &card->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {120, 120}, {0, 0}})
                          ->AddComponent<Image>();
        // Under the card's title and buttons, so its own texture breaks the atlas's run in two.
        (*ownTexture)->transform().SetAsFirstSibling();
    }
}

}  // namespace uitest
