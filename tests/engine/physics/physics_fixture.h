#pragma once
// A world with physics, a journal of contact events, and builders for the usual objects.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace physicstest {

using Journal = std::vector<std::string>;

// Writes "<object> <Hook> <other object>" for every contact hook; "-" for an other that is gone.
// An optional reaction runs after the entry is written.
class ContactLog : public engine::Component {
public:
    using Reaction = std::function<void(const std::string& hook, const engine::Contact&)>;

    explicit ContactLog(Journal* journal, Reaction reaction = {}) : _journal(journal), _reaction(std::move(reaction)) {}

    engine::Contact last;

protected:
    void OnCollisionEnter(const engine::Contact& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay(const engine::Contact& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(const engine::Contact& c) override { Note("CollisionExit", c); }
    void OnTriggerEnter(const engine::Contact& c) override { Note("TriggerEnter", c); }
    void OnTriggerStay(const engine::Contact& c) override { Note("TriggerStay", c); }
    void OnTriggerExit(const engine::Contact& c) override { Note("TriggerExit", c); }

private:
    void Note(const std::string& hook, const engine::Contact& c) {
        last = c;
        const std::string other = c.gameObject ? c.gameObject->name() : "-";
        _journal->push_back(fmt::format("{} {} {}", gameObject().name(), hook, other));
        if (_reaction) _reaction(hook, c);
    }

    Journal* _journal;
    Reaction _reaction;
};

class PhysicsTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the world: teardown may still write
    engine::World world;
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);

    // One frame holding exactly one fixed step.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(world.time().fixedDeltaTime());
    }
    // The journal of one step, then cleared.
    Journal StepAndTake() {
        journal.clear();
        Step();
        Journal out;
        out.swap(journal);
        return out;
    }

    engine::GameObject* Object(const std::string& name, const glm::vec3& at, engine::Transform* parent = nullptr) {
        engine::GameObject* o = world.CreateObject(name, parent);
        o->transform().SetPosition(at);
        return o;
    }
    // A sphere with a contact log; moving when `body`.
    engine::GameObject* Ball(const std::string& name, const glm::vec3& at, float radius, bool body,
                             bool trigger = false, ContactLog::Reaction reaction = {}) {
        engine::GameObject* o = Object(name, at);
        auto* c = o->AddComponent<engine::SphereCollider>(radius);
        c->SetTrigger(trigger);
        if (body) o->AddComponent<engine::KinematicBody>();
        o->AddComponent<ContactLog>(&journal, std::move(reaction));
        return o;
    }
};

using Strings = std::vector<std::string>;

// Keeps the set a side touches (enter to exit) and counts what it heard this step.
class Touches final : public engine::Component {
public:
    std::set<const engine::Collider*> touching;
    int heard = 0;  // enters and stays
    int lost = 0;   // exits of colliders destroyed since

protected:
    void OnCollisionEnter(const engine::Contact& c) override {
        ++heard;
        EXPECT_TRUE(touching.insert(c.collider).second) << "entered twice";
    }
    void OnCollisionStay(const engine::Contact& c) override {
        ++heard;
        EXPECT_TRUE(touching.count(c.collider)) << "a stay without its enter";
    }
    void OnCollisionExit(const engine::Contact& c) override {
        if (!c.collider)
            ++lost;
        else
            EXPECT_EQ(touching.erase(c.collider), 1u) << "exit unheard";
    }
};

}  // namespace physicstest
