/*
 * Collects the state of the game's subsystems and UI into one JSON object. Subsystems register
 * writers through Add on the world's single Dump, and Write runs those whose owner still lives
 * before it appends the UI list.
 */
#include "game/framework/dump.h"

#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Tarvek {

Dump& Dump::Of(engine::World& world) {
    if (Dump* dump = world.Get<Dump>()) return *dump;
    return world.Emplace<Dump>();
}

void Dump::Add(engine::Object* owner, Writer writer) {
    // Dead owners are pruned only here; Write merely skips them, so their entries stay until the
    // next Add.
    std::erase_if(_writers, [](const Entry& e) { return !e.owner; });
    _writers.push_back({engine::Ref<engine::Object>(owner), std::move(writer)});
}

void Dump::Write(engine::World& world, nlohmann::json& out) {
    for (const Entry& e : _writers)
        if (e.owner) e.writer(out);
    // Assigned last, so it replaces any "ui" field a writer has set.
    out["ui"] = UiList(world);
}

nlohmann::json Dump::UiList(engine::World& world) {
    std::vector<engine::ui::RectTransform*> rects;
    world.FindObjectsOfType<engine::ui::RectTransform>(rects, false);
    nlohmann::json list = nlohmann::json::array();
    for (engine::ui::RectTransform* rect : rects) {
        engine::GameObject& object = rect->gameObject();
        nlohmann::json entry = {{"name", object.name()}};
        if (const auto* text = object.GetComponent<engine::ui::Text>()) entry["text"] = text->text();
        const auto* button = object.GetComponent<engine::ui::Button>();
        // A label or plain image has no button and reports false, so the field is present in every
        // entry.
        entry["interactable"] = button != nullptr && button->interactable();
        const auto* graphic = object.GetComponent<engine::ui::Graphic>();
        const engine::render::Color c = graphic ? graphic->color() : engine::render::Color(1.0f);
        entry["color"] = {c.r, c.g, c.b, c.a};
        // Other image types get no "fill" field at all.
        if (const auto* image = object.GetComponent<engine::ui::Image>();
            image && image->type() == engine::ui::ImageType::Filled)
            entry["fill"] = image->fillAmount();
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace Tarvek
