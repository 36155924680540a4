/*
 * Builds a level's grass in one call: a blade and a bonus template, a material for each third of
 * the field, the ground tiles, and the manager that owns the rows. BuildGrassFields turns the
 * tuning into field settings and hands them, with the materials and template paths, to an inactive
 * GrassManager, which plants its rows over the tiles. Templates, materials and ground must
 * therefore stand before GenerateField runs. The manager goes active last, once its rows and
 * particles are in place.
 */
#include "game/fields/grass_fields.h"

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/shapes.h"
#include "game/fields/bonus_grass.h"
#include "game/fields/field_settings.h"
#include "game/fields/grass_manager.h"
#include "game/fields/ground_manager.h"

namespace Tarvek {

namespace {

namespace render = engine::render;

// Each third of the field has a material of its own, because the manager recolours a third by
// changing one material's texture.
std::shared_ptr<render::Material> PartMaterial(const char* name, const std::shared_ptr<render::Texture>& texture) {
    auto material = std::make_shared<render::Material>(name);
    material->mainTexture = texture;
    material->doubleSided = true;
    material->SetFloat("_WindStrength", 0.05f);
    return material;
}

void RegisterBladeTemplate(engine::World& world, std::shared_ptr<render::Material> material) {
    // A template registered earlier stays, with the mesh and material it captured; blades made
    // from it share those two, which is what lets the manager batch them.
    if (world.HasTemplate(kGrassBladeTemplate)) return;
    render::shapes::GrassBladeShape shape;
    shape.width = 0.09f;
    shape.height = 0.55f;
    // The vertex colours only shade the blade; the field's texture gives it its colour.
    shape.baseColor = render::Color(0.62f, 0.62f, 0.62f, 1);
    shape.tipColor = render::colors::white;
    std::shared_ptr<render::Mesh> mesh = render::shapes::GrassBlade(shape);
    world.RegisterTemplate(kGrassBladeTemplate, [mesh, material](engine::World& w, engine::Transform* parent) {
        engine::GameObject* blade = w.CreateObject("Grass", parent);
        blade->SetTag("Grass");
        blade->SetLayer(kGrassLayer);
        blade->AddComponent<render::MeshRenderer>(mesh, material);
        blade->AddComponent<engine::SphereCollider>(0.12f)->SetCenter({0, 0.2f, 0});
        return blade;
    });
}

void RegisterBonusTemplate(engine::World& world, std::shared_ptr<render::Material> material) {
    if (world.HasTemplate(kBonusGrassTemplate)) return;
    std::shared_ptr<render::Mesh> mesh = render::shapes::Sphere(0.09f, 10, 8);
    world.RegisterTemplate(kBonusGrassTemplate, [mesh, material](engine::World& w, engine::Transform* parent) {
        engine::GameObject* root = w.CreateObject("BonusGrass", parent);
        engine::GameObject* bead = w.CreateObject("Bead", &root->transform());
        // A blade is 0.55 high and the bead's radius is 0.09, so at 0.62 the bead spans 0.53 to
        // 0.71 and sits on the tip.
        bead->transform().SetLocalPosition({0, 0.62f, 0});
        bead->AddComponent<render::MeshRenderer>(mesh, material);
        // The bead has its renderer by now, which BonusGrass looks for below its object when it is
        // created.
        root->AddComponent<BonusGrass>();
        return root;
    });
}

}  // namespace

GrassManager* BuildGrassFields(engine::World& world, const content::Tuning& tuning, float spaceX, float fieldWidth) {
    if (tuning.fields.size() < 2) {
        engine::log::Error("BuildGrassFields: the tuning has {} fields; the grass needs at least 2",
                           tuning.fields.size());
        return nullptr;
    }
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    // GenerateField looks the layer up by this name to keep blades out of its ground rays.
    if (physics.layers().NameToLayer("Grass") != kGrassLayer) physics.layers().SetName(kGrassLayer, "Grass");

    std::vector<FieldSettings> fields;
    fields.reserve(tuning.fields.size());
    for (size_t i = 0; i < tuning.fields.size(); ++i) {
        FieldSettings f;
        f.fieldColor = MakeFieldTexture(tuning.fields[i].fieldColor, static_cast<int>(i));
        f.strengh = tuning.fields[i].strengh;
        f.grassValue = tuning.fields[i].grassValue;
        fields.push_back(f);
    }
    // The first two thirds open on field 0 and the last on field 1, the same split InitGrassRows
    // records in currentState.
    auto matFirst = PartMaterial("Grass Rows 0-19", fields[0].fieldColor);
    auto matSecond = PartMaterial("Grass Rows 20-39", fields[0].fieldColor);
    auto matThird = PartMaterial("Grass Rows 40-59", fields[1].fieldColor);
    auto matBonus = std::make_shared<render::Material>("Bonus Grass");
    matBonus->shading = render::Shading::Unlit;
    RegisterBladeTemplate(world, matFirst);
    RegisterBonusTemplate(world, matBonus);

    // The ground under the authored field, one tile per part. Only the authoring cast needs it (play
    // walks on the nav-mesh), so its colliders are switched off once the blades stand.
    engine::GameObject* grounds = world.CreateObject("Grounds");
    grounds->SetActive(false);
    auto* groundManager = grounds->AddComponent<GroundManager>();
    groundManager->isAbThree = true;
    std::vector<engine::BoxCollider*> tiles;
    for (int part = 0; part < 3; ++part) {
        engine::GameObject* tile = world.CreateObject("Ground" + std::to_string(part), &grounds->transform());
        // Centres at z 10, 30 and 50 with boxes 21 long overlap by 1, so the rows at 20 and 40
        // find ground too; the top faces lie at y 0.
        tile->transform().SetLocalPosition({0, -0.5f, 10.0f + 20.0f * static_cast<float>(part)});
        tiles.push_back(tile->AddComponent<engine::BoxCollider>(glm::vec3(fieldWidth + 1, 1, 21)));
        groundManager->listGrounds.emplace_back(tile);
    }

    // Inactive while it is generated, so it starts only once its rows exist.
    engine::GameObject* object = world.CreateObject("GrassManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<GrassManager>();
    manager->randomRotation = {true, false, true};
    manager->spacing = {spaceX, 1};
    manager->field = {fieldWidth, static_cast<float>(GrassManager::kRowCount)};
    manager->fieldSettings = std::move(fields);
    manager->grassObject = kGrassBladeTemplate;
    manager->matSecondPart = matSecond;
    manager->matThirdPartAB = matThird;
    manager->gradBonus.keys = {
        {0.0f, render::Rgba8(255, 214, 64)}, {0.5f, render::Rgba8(255, 96, 176)}, {1.0f, render::Rgba8(96, 220, 255)}};
    manager->bonusGrass = kBonusGrassTemplate;
    manager->matBonusGrass = matBonus;
    manager->GenerateField();
    // Its own root: the manager's children are its rows, counted by position.
    engine::GameObject* bits = world.CreateObject("GrassCrunch");
    auto* crunch = bits->AddComponent<render::ParticleSystem>();
    crunch->looping = false;
    crunch->playOnAwake = false;
    crunch->rateOverTime = 0;
    // A bit lives 0.45 s, or 27 frames at 60 a second, so there is room for 30 frames of full
    // bursts.
    crunch->SetMaxParticles(GrassManager::kCrunchParticles * GrassManager::kCrunchCutsPerFrame * 30);
    crunch->startLifetime = 0.45f;
    crunch->startSpeed = 4.5f;
    crunch->startSpeedSpread = 1.2f;
    crunch->spreadAngle = 40.0f;
    crunch->startSize = 0.3f;
    crunch->endSize = 0.08f;
    crunch->gravityModifier = 1.2f;
    crunch->emitterRadius = 0.25f;
    manager->crunch = crunch;
    // Only after GenerateField, which passes over disabled colliders and would plant nothing.
    for (engine::BoxCollider* tile : tiles) tile->SetEnabled(false);
    grounds->SetActive(true);
    object->SetActive(true);
    return manager;
}

}  // namespace Tarvek
