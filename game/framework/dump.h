#pragma once
// The headless dump: each subsystem tells what a tester reads of its state, into one JSON object
// the host writes out. The host knows no game class; it only asks the world's dump to write.
//
// Besides what the subsystems add, the dump lists every active UI object under "ui":
//   {"name", "text" (labels), "interactable" (buttons: whether a press is taken; false otherwise),
//    "color": [r, g, b, a] (its graphic's colour, white without one), "fill" (filled images)}
#include <nlohmann/json.hpp>

#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace Tarvek {

class Dump {
public:
    using Writer = std::function<void(nlohmann::json&)>;

    // The world's dump, made the first time it is asked for.
    static Dump& Of(engine::World& world);

    // `writer` adds `owner`'s fields; it is dropped once the owner is gone.
    void Add(engine::Object* owner, Writer writer);
    // Every live writer, in the order they were added, then the "ui" list.
    void Write(engine::World& world, nlohmann::json& out);

    static nlohmann::json UiList(engine::World& world);

private:
    struct Entry {
        engine::Ref<engine::Object> owner;
        Writer writer;
    };
    std::vector<Entry> _writers;
};

}  // namespace Tarvek
