/*
 * Stands up a miniature grass world for the field tests to act on. SetUp() fills a fresh world
 * with the tuning, the materials and the templates looked up by name; Build() then lays the
 * player, the ground and the grass manager on top of that. A test changes its inputs before
 * Build(), and afterwards moves `walker` or calls the manager directly and steps the world in
 * frames of kFrame. The raw pointers refer to objects owned by the world, so they are good only
 * while that world lives.
 */
#pragma once
// A small authored field for the grass rules: 60 rows of four blades over a ground box, the three part
// materials, a bonus decoration template, a player riding a test animal, and the tuning's numbers the
// mowing check reads. The advancing routine follows `walker`, moved by the tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "game/animals/animal.h"
#include "game/content/data/tuning.h"
#include "game/fields/bonus_grass.h"
#include "game/fields/field_settings.h"
#include "game/fields/grass_manager.h"
#include "game/player/player.h"

namespace fields_test {

using namespace Tarvek;

// A binary fraction, so tween times land exactly.
inline constexpr float kFrame = 0.125f;

// Turns the evolution level and the cheat flag into plain settable fields, so that a mowing case
// can choose them directly.
class MowingAnimal final : public Animal {
public:
    int evolution = 0;
    bool cheat = false;
    int GetEvolutionLevel() const override { return evolution; }
    bool Cheat() const override { return cheat; }
};

class FieldsFixture : public ::testing::Test {
protected:
    engine::log::MemorySink log;
    // A second World made with the same argument repeats the same random sequence, which comparing
    // two runs relies on.
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(7);
    content::Tuning* tuning = nullptr;
    GrassManager* grass = nullptr;
    Player* player = nullptr;
    MowingAnimal* animal = nullptr;
    engine::GameObject* walker = nullptr;
    std::shared_ptr<engine::render::Material> mat0, mat1, mat2;
    // Read by Build(), so a test that wants another number sets it first.
    int fieldCount = 10;

    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        tuning = &world->Emplace<content::Tuning>();
        tuning->stats.difficultyMax = 10;
        tuning->species[static_cast<size_t>(AnimalType::COW)].power = 2;
        engine::PhysicsWorld::Of(*world).layers().SetName(8, "Grass");
        mat0 = std::make_shared<engine::render::Material>("Part0");
        mat1 = std::make_shared<engine::render::Material>("Part1");
        mat2 = std::make_shared<engine::render::Material>("Part2");
        auto mesh = engine::render::shapes::GrassBlade();
        // mat0 is read through `this` when a blade is made, so blades made after a second SetUp()
        // carry the new material.
        world->RegisterTemplate("Test/Blade", [this, mesh](engine::World& w, engine::Transform* parent) {
            engine::GameObject* blade = w.CreateObject("Grass", parent);
            blade->SetTag("Grass");
            blade->SetLayer(8);
            blade->transform().SetLocalScale({1, 2, 1});
            blade->AddComponent<engine::render::MeshRenderer>(mesh, mat0);
            // Small against the 0.5 between neighbours, so a tiny overlap query at one blade meets
            // that blade alone.
            blade->AddComponent<engine::SphereCollider>(0.1f);
            return blade;
        });
        world->RegisterTemplate("Test/Bonus", [mesh](engine::World& w, engine::Transform* parent) {
            engine::GameObject* root = w.CreateObject("Bonus", parent);
            engine::GameObject* bead = w.CreateObject("Bead", &root->transform());
            // Starts without a material, so finding matBonusGrass here later shows that it was
            // handed over.
            bead->AddComponent<engine::render::MeshRenderer>(mesh, nullptr);
            root->AddComponent<BonusGrass>();
            return root;
        });
        world->RegisterTemplate(
            "Star", [](engine::World& w, engine::Transform* parent) { return w.CreateObject("Star", parent); });
    }

    void TearDown() override {
        // The world goes while the console is still off, which keeps messages from its destruction
        // out of the test output.
        world.reset();
        engine::log::SetConsoleEnabled(true);
    }

    static FieldSettings Settings(int strengh, float value) {
        FieldSettings f;
        f.strengh = strengh;
        f.grassValue = value;
        // Red follows the last digit of strengh: 15 gives 0.1 · 5 = 0.5.
        f.fieldColor =
            MakeFieldTexture(engine::render::Color(0.1f * static_cast<float>(strengh % 10), 0.5f, 0.2f, 1), strengh);
        return f;
    }

    // The player and its animal, then the field: ground, generation, start.
    void Build() {
        engine::GameObject* body = world->CreateObject("Player");
        player = body->AddComponent<Player>();
        player->starObject = "Star";
        engine::GameObject* rider = world->CreateObject("Cow", &body->transform());
        animal = rider->AddComponent<MowingAnimal>();
        player->currentAnimal = animal;
        walker = world->CreateObject("Walker");

        engine::GameObject* ground = world->CreateObject("Ground");
        // The box is 1 high around y = -0.5, so its top lies at y = 0, where the blades stand; in
        // z it spans -5 to 65, under rows 0 to 59.
        ground->transform().SetPosition({0, -0.5f, 30});
        ground->AddComponent<engine::BoxCollider>(glm::vec3(10, 1, 70));

        engine::GameObject* object = world->CreateObject("GrassManager");
        // Inactive while it is filled in: activation checks the rows, so the settings and the
        // generated field must be there first.
        object->SetActive(false);
        grass = object->AddComponent<GrassManager>();
        grass->randomRotation = {true, false, true};
        grass->spacing = {0.5f, 1};
        grass->field = {2, 60};
        // Field 3, for example, gets strengh 15 and value 1.75.
        for (int i = 0; i < fieldCount; ++i) grass->fieldSettings.push_back(Settings(5 * i, 1.0f + 0.25f * i));
        grass->grassObject = "Test/Blade";
        grass->matSecondPart = mat1;
        grass->matThirdPartAB = mat2;
        // Black to white, so the red channel reads directly as the position on the gradient.
        grass->gradBonus.keys = {{0.0f, engine::render::Color(0, 0, 0, 1)}, {1.0f, engine::render::Color(1, 1, 1, 1)}};
        grass->bonusGrass = "Test/Bonus";
        grass->matBonusGrass = std::make_shared<engine::render::Material>("Bonus");
        grass->follow = walker;
        grass->GenerateField();
        object->SetActive(true);
        world->Step(kFrame);
    }

    engine::Transform& Row(int r) { return *grass->grassRows[static_cast<size_t>(r)].listGrassParent; }
    engine::GameObject& Blade(int r, int i) { return Row(r).GetChild(i)->gameObject(); }
    // Local z of part g's rows.
    float PartZ(int g) { return Row(20 * g).localPosition().z; }
    // A part is 20 consecutive rows, and its first row speaks for them.
    int PartField(int g) { return grass->grassRows[static_cast<size_t>(20 * g)].currentState; }

    void Steps(int frames) {
        for (int i = 0; i < frames; ++i) world->Step(kFrame);
    }
    void WalkTo(int z) {
        walker->transform().SetPosition({0, 0, static_cast<float>(z) + 0.5f});
        world->Step(kFrame);
    }
    int CountNamed(const std::string& name) {
        int n = 0;
        // Looks at root objects only; a child of that name is not counted.
        for (engine::GameObject* root : world->activeScene().rootObjects())
            if (root->name() == name) ++n;
        return n;
    }
};

}  // namespace fields_test
