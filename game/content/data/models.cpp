/*
 * Builds the animal, baby and rider models as trees of objects. A builder asks the world's
 * ModelLibrary for a blueprint by name; the first request makes it from the species data, later
 * ones reuse it, and Instantiate walks its parts to create objects that share its meshes, material
 * and animator controller. A baby's visual keeps one child per species, with only the shown one
 * built until BabyModelOf fills another. RegisterModels offers the same builders as templates.
 */
#include "game/content/data/models.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "engine/render/mesh_renderer.h"
#include "game/content/data/models_species.h"

namespace Tarvek::content {

namespace render = engine::render;

// A model as data: its parts, each with its parent (index into parts), its place and its mesh.
// Built once per species and evolution; every instance walks it.
struct ModelBlueprint {
    struct Part {
        std::string name;
        // Must be smaller than this part's own index, because Instantiate makes the parts in order
        // and looks the parent up among those already made; -1 hangs the part on the caller's
        // parent.
        int parent = -1;
        glm::vec3 position{0};
        std::shared_ptr<render::Mesh> mesh;
        bool shadow = false;
    };
    std::vector<Part> parts;  // parts[0] is the root
    std::shared_ptr<render::Material> material;
    // Null for the rider, which then gets no animator.
    std::shared_ptr<render::AnimatorController> controller;
};

namespace {

using render::AnimatorClip;
using render::AnimatorController;
using render::AnimatorParameterType;
using render::ConditionMode;

// The two triggers that swap between standing and the rider's walk, and the one-shot or looping
// moves the spells and the shops ask for.
constexpr const char* kBaseTriggers[] = {"Walk", "Idle"};
// Each name serves as both the trigger and the state it leads to, so a new entry needs a state of
// the same name in MakeController.
constexpr const char* kMoveTriggers[] = {"Roll", "Jump1", "Jump2", "Spin", "Jump"};

// Makes the state machine that the adults or the babies share. The states have to be added before
// the transitions, because the loop for Walk and Idle goes through those present at that moment;
// one added later would have no way back by these triggers.
std::shared_ptr<AnimatorController> MakeController(const char* name, bool baby) {
    auto c = std::make_shared<AnimatorController>(name);
    for (const char* t : kBaseTriggers) c->AddParameter(t, AnimatorParameterType::Trigger);
    for (const char* t : kMoveTriggers) c->AddParameter(t, AnimatorParameterType::Trigger);
    c->AddParameter("isWalking", AnimatorParameterType::Bool);

    // A baby's legs hang from its root, so its idle breath and its roll move the body alone.
    const char* breathing = baby ? kPartBody : kPartHead;
    c->AddState({"Idle", AnimatorClip::IdleBob(baby ? 1.2f : 1.6f, baby ? 0.05f : 0.06f, breathing)});
    const AnimatorClip walk = AnimatorClip::Walk(baby ? 0.4f : 0.55f, baby ? 35.0f : 30.0f, baby ? 0.06f : 0.05f);
    c->AddState({"Walk", walk});
    // Walk and Walking play the same clip but are left differently: Walking ends when isWalking
    // turns false, while Walk has no transition on that flag and waits for a trigger.
    c->AddState({"Walking", walk});
    AnimatorClip roll = AnimatorClip::Roll(0.5f, kPartBody);
    roll.loop = true;  // the donkey's spell rolls until it hands the animator back
    c->AddState({"Roll", roll});
    c->AddState({"Jump1", AnimatorClip::Jump(0.6f, 1.8f)});
    c->AddState({"Jump2", AnimatorClip::Jump(0.4f, 0.6f)});
    // The cow's and the sheep's spells keep the player walking while they grow.
    c->AddState({"Spin", AnimatorClip::Spin(0.6f), "Walk"});
    c->AddState({"Jump", AnimatorClip::Jump(0.5f, 1.0f)});

    // Walk and Idle come from every other state, not from the any-state, so asking again for the
    // state already playing does not restart it.
    for (const char* t : kBaseTriggers)
        for (const auto& s : c->states())
            if (s.name != t) c->AddTransition(s.name, t, {{t}});
    for (const char* t : kMoveTriggers) c->AddTransition(AnimatorController::kAnyState, t, {{t}});
    c->AddTransition("Idle", "Walking", {{"isWalking", ConditionMode::If}});
    c->AddTransition("Walking", "Idle", {{"isWalking", ConditionMode::IfNot}});
    return c;
}

int AddPart(ModelBlueprint& bp, std::string name, int parent, const glm::vec3& at,
            std::shared_ptr<render::Mesh> mesh = nullptr, bool shadow = false) {
    bp.parts.push_back({std::move(name), parent, at, std::move(mesh), shadow});
    return static_cast<int>(bp.parts.size()) - 1;
}

// The stage scale is worked into the meshes and offsets, as Instantiate sets positions only and
// leaves the objects' own scale alone. An offset added here without `s` would be off at stages
// whose scale is not 1.
ModelBlueprint AdultBlueprint(ModelLibrary& lib, AnimalType type, int evolution, const std::string& name) {
    species::Rig rig = species::AdultRig(type, evolution);
    const float s = species::StageScale(evolution);
    ModelBlueprint bp;
    bp.material = lib.animalMaterial();
    bp.controller = lib.animalController();
    AddPart(bp, name, -1, glm::vec3(0));
    const int body = AddPart(bp, kPartBody, 0, rig.bodyAt * s, rig.body.Build(name + "/body", s), true);
    AddPart(bp, kPartHead, body, rig.headAt * s, rig.head.Build(name + "/head", s));
    AddPart(bp, kPartTail, body, rig.tailAt * s, rig.tail.Build(name + "/tail", s));
    auto front = rig.frontLeg.Build(name + "/leg_front", s);
    auto back = rig.backLeg.empty() ? front : rig.backLeg.Build(name + "/leg_back", s);
    // Legs 0 and 1 are the front pair, 2 and 3 the back pair; kLegNames and legAt must keep that
    // order.
    for (int i = 0; i < 4; ++i) AddPart(bp, kLegNames[i], body, rig.legAt[i] * s, i < 2 ? front : back);
    // Where a rider sits, so one carried over from another model finds its place on this one.
    AddPart(bp, kPartSeat, body, RiderSeat(type, evolution));
    return bp;
}

ModelBlueprint BabyBlueprint(ModelLibrary& lib, AnimalType type, const std::string& name) {
    species::BabyRig rig = species::BabyRigOf(type);
    ModelBlueprint bp;
    bp.material = lib.babyMaterial();
    bp.controller = lib.babyController();
    AddPart(bp, name, -1, glm::vec3(0));
    AddPart(bp, kPartBody, 0, rig.bodyAt, rig.body.Build(name + "/body"), true);
    auto leg = rig.leg.Build(name + "/leg");
    for (int i = 0; i < 4; ++i) AddPart(bp, kLegNames[i], 0, rig.legAt[i], leg);
    return bp;
}

// The root carries the mesh itself, so the rider is a single object.
ModelBlueprint RiderBlueprint(ModelLibrary& lib) {
    ModelBlueprint bp;
    bp.material = lib.animalMaterial();
    AddPart(bp, "Rider", -1, glm::vec3(0), species::RiderShape().Build("Rider"));
    return bp;
}

engine::GameObject* Instantiate(engine::World& world, const ModelBlueprint& bp, engine::Transform* parent) {
    std::vector<engine::GameObject*> made;
    made.reserve(bp.parts.size());
    for (const ModelBlueprint::Part& part : bp.parts) {
        engine::Transform* under = part.parent < 0 ? parent : &made[static_cast<size_t>(part.parent)]->transform();
        engine::GameObject* o = world.CreateObject(part.name, under);
        o->transform().SetLocalPosition(part.position);
        if (part.mesh) {
            auto* r = o->AddComponent<render::MeshRenderer>(part.mesh, bp.material);
            r->castShadow = part.shadow;
        }
        made.push_back(o);
    }
    if (bp.controller) {
        auto* animator = made[0]->AddComponent<render::Animator>();
        // Only the picture reads a model's pose (its colliders sit on the root).
        animator->poseWhenDrawn = true;
        animator->SetController(bp.controller);
    }
    return made[0];
}

std::string ModelName(AnimalType type, int evolution) {
    return fmt::format("{}_Evolution{}", SpeciesName(type), evolution);
}

// A baby model's name, which its empty place in a baby's visual carries too.
std::string BabyName(AnimalType type) { return fmt::format("{}_Baby", SpeciesName(type)); }

}  // namespace

// Searches depth first, `t` itself included, and returns the first match or null. If two parts
// share a name, the one under the earlier child hides the other.
engine::Transform* FindPart(engine::Transform& t, std::string_view name) {
    if (t.gameObject().name() == name) return &t;
    for (int i = 0; i < t.childCount(); ++i)
        if (engine::Transform* found = FindPart(*t.GetChild(i), name)) return found;
    return nullptr;
}

// ---------------------------------------------------------------- the library

ModelLibrary& ModelLibrary::Of(engine::World& world) {
    // One library per world, made on first use, so models built in the same world share their
    // blueprints.
    if (auto* lib = world.Get<ModelLibrary>()) return *lib;
    return world.Emplace<ModelLibrary>();
}

ModelLibrary::ModelLibrary()
    : _animal(std::make_shared<render::Material>("Animal")),
      _baby(std::make_shared<render::Material>("Baby")),
      _prop(std::make_shared<render::Material>("Prop")),
      _animalController(MakeController("Animal", false)),
      _babyController(MakeController("Baby", true)) {}

// `make` runs only when the key is new, so the key alone must tell apart everything that shapes
// the model: two different builds under one key would both give the first. The blueprints are held
// by pointer, so a returned reference stays valid while the map grows.
const ModelBlueprint& ModelLibrary::Blueprint(const std::string& key, const std::function<ModelBlueprint()>& make) {
    auto it = _blueprints.find(key);
    if (it == _blueprints.end()) it = _blueprints.emplace(key, std::make_shared<ModelBlueprint>(make())).first;
    return *it->second;
}

// ---------------------------------------------------------------- builders

engine::GameObject* BuildAnimal(engine::World& world, AnimalType type, int evolution, engine::Transform* parent) {
    // Clamped before the name is made, so a stage of -1 shares the key and blueprint of stage 0,
    // and one past the end those of the last stage.
    evolution = std::clamp(evolution, 0, kEvolutionStages - 1);
    ModelLibrary& lib = ModelLibrary::Of(world);
    const std::string name = ModelName(type, evolution);
    const ModelBlueprint& bp = lib.Blueprint(name, [&] { return AdultBlueprint(lib, type, evolution, name); });
    return Instantiate(world, bp, parent);
}

engine::GameObject* BuildBaby(engine::World& world, AnimalType type, engine::Transform* parent) {
    ModelLibrary& lib = ModelLibrary::Of(world);
    const std::string name = BabyName(type);
    const ModelBlueprint& bp = lib.Blueprint(name, [&] { return BabyBlueprint(lib, type, name); });
    return Instantiate(world, bp, parent);
}

// Creates the children in enum order, so a type's number is also its child index, which
// BabyModelOf relies on. Only `shown` gets a model; the others are inactive placeholders.
engine::GameObject* BuildBabyVisual(engine::World& world, engine::Transform* parent, AnimalType shown) {
    engine::GameObject* visual = world.CreateObject("visual", parent);
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const auto type = static_cast<AnimalType>(t);
        if (type == shown) {
            BuildBaby(world, type, &visual->transform());
        } else {
            world.CreateObject(BabyName(type), &visual->transform())->SetActive(false);
        }
    }
    return visual;
}

engine::GameObject* BabyModelOf(engine::World& world, engine::GameObject& visual, AnimalType type) {
    const int slot = static_cast<int>(type);
    engine::Transform& models = visual.transform();
    if (slot < 0 || slot >= models.childCount()) return nullptr;
    engine::GameObject& place = models.GetChild(slot)->gameObject();
    // A built model has its parts; an empty place has nothing under it.
    if (place.transform().childCount() > 0) return &place;
    const bool active = place.activeSelf();
    // Immediate, so the old child has left before the new one takes its slot. For slot 1 the later
    // children move up by one, and SetSiblingIndex(1) pushes them back to their own numbers.
    // Pointers to the placeholder are dead afterwards; use the returned object.
    world.DestroyImmediate(&place);
    engine::GameObject* model = BuildBaby(world, type, &models);
    model->transform().SetSiblingIndex(slot);
    model->SetActive(active);
    return model;
}

engine::GameObject* BuildRider(engine::World& world, engine::Transform* parent) {
    ModelLibrary& lib = ModelLibrary::Of(world);
    const ModelBlueprint& bp = lib.Blueprint("Rider", [&] { return RiderBlueprint(lib); });
    return Instantiate(world, bp, parent);
}

// The result is in the body's space and already scaled: a seat at height 2 with a stage scale of
// 1.5 gives 3. AdultBlueprint therefore adds the seat without multiplying by the scale again.
glm::vec3 RiderSeat(AnimalType type, int evolution) {
    evolution = std::clamp(evolution, 0, kEvolutionStages - 1);
    return species::Seat(type, evolution) * species::StageScale(evolution);
}

// The rider becomes a child of the body and so moves with it. `type` and `evolution` must be those
// `model` was built with, since they alone choose the seat. Null when the model has no body part.
engine::GameObject* MountRider(engine::World& world, engine::GameObject& model, AnimalType type, int evolution) {
    engine::Transform* body = FindPart(model.transform(), kPartBody);
    if (!body) return nullptr;
    engine::GameObject* rider = BuildRider(world, body);
    rider->transform().SetLocalPosition(RiderSeat(type, evolution));
    return rider;
}

render::Color SpeciesColor(AnimalType type) { return species::MainColor(type); }

void RegisterModels(engine::World& world) {
    for (int t = 0; t < kAnimalTypeCount; ++t) {
        const auto type = static_cast<AnimalType>(t);
        for (int e = 0; e < kEvolutionStages; ++e)
            world.RegisterTemplate(ModelPath(type, e), [type, e](engine::World& w, engine::Transform* parent) {
                // `type` and `e` are captured by value, since the template is used after the
                // loop's variables are gone.
                return BuildAnimal(w, type, e, parent);
            });
        world.RegisterTemplate(BabyModelPath(type), [type](engine::World& w, engine::Transform* parent) {
            return BuildBaby(w, type, parent);
        });
    }
    world.RegisterTemplate(kRiderModelPath,
                           [](engine::World& w, engine::Transform* parent) { return BuildRider(w, parent); });
}

}  // namespace Tarvek::content
