/*
 * Builds the spell button's objects from the layout data, then attaches the UISpell that drives
 * them. The face comes first because the icon is looked up among its children, and the cooldown
 * and rarity pictures are added to the same node.
 */
#include "engine/ui/ui.h"
#include "game/content/data/ui_layouts.h"
#include "game/framework/ui_kit.h"
#include "game/hud/ui_spell.h"

namespace Tarvek {

UISpell* BuildSpellButton(engine::World& world, engine::GameObject* menu) {
    const content::SpellButtonLayout& layout = content::UiLayoutsFor(world, "Spell button").hud.spellButton;
    ui_kit::UiKit b = ui_kit::UiKit::Of(world);
    engine::GameObject* root = b.Node("UISpell", &menu->transform());
    ui_kit::UiKit::Place(root, layout.button.layout);
    // The first child is what upgrading hides; the root is what a missing spell hides.
    engine::GameObject* body = b.Node("Body", &root->transform());
    engine::ui::RectTransformOf(*body).Stretch();
    ui_kit::ButtonDef face = layout.button;
    // The root already carries the layout's placement, so the face keeps only the size and sits
    // centred; otherwise the offset would count twice.
    face.layout = {{0.5f, 0.5f}, layout.button.layout.size, {0, 0}};
    engine::ui::Button* button = b.Button(body, "ButtonSpell", face);
    engine::GameObject& node = button->gameObject();
    // Stays null if no direct child has that name, which UISpell tolerates by testing each image
    // before use.
    engine::ui::Image* icon = nullptr;
    for (int i = 0; i < node.transform().childCount(); ++i)
        if (node.transform().GetChild(i)->gameObject().name() == "Icon")
            icon = node.transform().GetChild(i)->gameObject().GetComponent<engine::ui::Image>();
    // The cooldown sweeps round the button, shrinking back towards the top.
    ui_kit::GaugeDef sweep = layout.cooldown;
    sweep.method = engine::ui::FillMethod::Radial360;
    sweep.origin = engine::ui::FillOrigin::Top;
    sweep.amount = 0;
    const ui_kit::GaugeParts cooldown = b.Gauge(&node, "Cooldown", sweep);
    engine::ui::Image* rarity = b.Picture(&node, "imageRarity", layout.rarity);

    // Added once the button exists, since UISpell's OnCreate searches its children for it; that
    // method reads none of the images set below.
    auto* spell = root->AddComponent<UISpell>();
    spell->imageColoredSkill = icon;
    spell->imageSkillCooldown = cooldown.fill;
    spell->imageRarity = rarity;
    return spell;
}

}  // namespace Tarvek
