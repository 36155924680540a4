#pragma once
// The procedural low-poly models: the seven species at each evolution, their babies and the rider.
// A model is a hierarchy of rigid parts so the animator can move them:
//
//   <root>            Animator (the library's animalController, or babyController for a baby)
//     body            the torso; the rider sits on it (RiderSeat)
//       seat          an empty marker where the rider sits (adult models)
//       head          the idle nod moves it
//       tail
//       leg_fl leg_fr leg_bl leg_br   pivots at the hips, swung by the walk
//
// (a baby's head and tail are part of its body mesh, and its legs hang from the root, so its idle
// breath lifts only the body). Meshes are built once per world and shared: every model of one
// species and evolution draws the same meshes with the same material, so a herd of 300 babies is a
// couple of instanced draws per species. Tint one model through MeshRenderer::color, never by its
// material.
#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "game/content/data/models_names.h"
#include "game/framework/types.h"

namespace Tarvek::content {

struct ModelBlueprint;

// The world's shared model data, made on first use: part meshes and blueprints, the materials and
// the two animator controllers.
class ModelLibrary {
public:
    static ModelLibrary& Of(engine::World& world);

    ModelLibrary();

    // Every animal model and the rider draw with this material; babies with babyMaterial, so a
    // colour tween on one never flashes the other.
    const std::shared_ptr<engine::render::Material>& animalMaterial() const { return _animal; }
    const std::shared_ptr<engine::render::Material>& babyMaterial() const { return _baby; }
    // Props of the maps (trees, fences, rocks...).
    const std::shared_ptr<engine::render::Material>& propMaterial() const { return _prop; }

    // States "Idle" (default), "Walk", "Walking", "Roll", "Jump1", "Jump2", "Spin", "Jump". Triggers
    // "Walk", "Idle", "Roll", "Jump1", "Jump2", "Spin", "Jump" enter the state of that name;
    // the bool "isWalking" moves between "Idle" and "Walking" (the shop's strut) without touching
    // the rider's triggered walk. "Roll" loops until "Walk" or "Idle"; "Spin" ends in "Walk", the
    // jumps in "Idle".
    const std::shared_ptr<engine::render::AnimatorController>& animalController() const { return _animalController; }
    // The same parameters and states, moving a baby's parts.
    const std::shared_ptr<engine::render::AnimatorController>& babyController() const { return _babyController; }

    // The mesh cached under `key`, made by `make` the first time.
    template <class Make>
    const std::shared_ptr<engine::render::Mesh>& Mesh(const std::string& key, Make&& make) {
        auto it = _meshes.find(key);
        if (it == _meshes.end()) it = _meshes.emplace(key, make()).first;
        return it->second;
    }
    int meshCount() const { return static_cast<int>(_meshes.size()); }

    // The parts of the model cached under `key` (its name), made by `make` the first time.
    const ModelBlueprint& Blueprint(const std::string& key, const std::function<ModelBlueprint()>& make);
    int blueprintCount() const { return static_cast<int>(_blueprints.size()); }

private:
    std::shared_ptr<engine::render::Material> _animal, _baby, _prop;
    std::shared_ptr<engine::render::AnimatorController> _animalController, _babyController;
    std::unordered_map<std::string, std::shared_ptr<engine::render::Mesh>> _meshes;
    std::unordered_map<std::string, std::shared_ptr<ModelBlueprint>> _blueprints;
};

// The model of `type` at `evolution` (clamped to 0 … kEvolutionStages - 1), standing on its own
// origin and facing +z, under `parent`. Named after its template ("Cow_Evolution1").
engine::GameObject* BuildAnimal(engine::World& world, AnimalType type, int evolution,
                                engine::Transform* parent = nullptr);
// A baby of the herd: chubby, big-headed, about 1.4 units tall so towers stack 1.5 apart.
engine::GameObject* BuildBaby(engine::World& world, AnimalType type, engine::Transform* parent = nullptr);
// The herd member's holder of models: one child per species in AnimalType order, all inactive but
// `shown`'s. Only that one is built; the others are empty places of the same name until
// BabyModelOf fills them, so a pool of hundreds builds one model per baby, not seven.
engine::GameObject* BuildBabyVisual(engine::World& world, engine::Transform* parent = nullptr,
                                    AnimalType shown = AnimalType::COW);
// The visual's model of `type`, built in its place first if it is still empty.
engine::GameObject* BabyModelOf(engine::World& world, engine::GameObject& visual, AnimalType type);
// The small rider, its origin where it sits. Put it on a model's "body" at RiderSeat.
engine::GameObject* BuildRider(engine::World& world, engine::Transform* parent = nullptr);
// The part named `name` of a model: the model itself or any object under it; null when none is.
engine::Transform* FindPart(engine::Transform& model, std::string_view name);
// Where the rider sits on the "body" part of that model, in the body's local space.
glm::vec3 RiderSeat(AnimalType type, int evolution);
// BuildRider placed on `model`'s body at its seat; nothing when the model has no "body".
engine::GameObject* MountRider(engine::World& world, engine::GameObject& model, AnimalType type, int evolution);

// The species' main colour (what a HUD or an effect may echo).
engine::render::Color SpeciesColor(AnimalType type);

// Templates: ModelPath(type, e) for every species and evolution, BabyModelPath(type), the rider
// (kRiderModelPath).
void RegisterModels(engine::World& world);

}  // namespace Tarvek::content
