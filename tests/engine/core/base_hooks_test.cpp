// The per-frame hooks of Component cannot be called from a subclass: its bodies take the
// component off the per-frame lists, so calling them would drop a component that does update.
#include <gtest/gtest.h>

#include "recorder.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// A base class that does per-frame work of its own, as the game's behaviours do.
class Counting : public engine::Component {
public:
    int fixed = 0, updates = 0, afters = 0;

protected:
    void OnFixedStep() override { ++fixed; }
    void OnUpdate() override { ++updates; }
    void OnAfterUpdate() override { ++afters; }
};

// Overrides nothing: what it inherits is Counting's bodies.
class Between : public Counting {};

// Extends the inherited hooks and calls them first, as a subclass should.
class Extending : public Between {
public:
    int ownUpdates = 0, ownAfters = 0, ownFixed = 0;

protected:
    void OnFixedStep() override {
        Between::OnFixedStep();
        ++ownFixed;
    }
    void OnUpdate() override {
        Between::OnUpdate();
        ++ownUpdates;
    }
    void OnAfterUpdate() override {
        Counting::OnAfterUpdate();
        ++ownAfters;
    }
};

class UpdateOnly : public engine::Component {
    void OnUpdate() override {}
};

class AfterOnly : public engine::Component {
    void OnAfterUpdate() override {}
};

// Asks, from inside a subclass's own scope (where protected members are reachable), which base
// hooks it could call. The requirements are dependent, so an inaccessible call reads false.
class Probe : public Extending {
public:
    template <class Self>
    static constexpr bool CallsComponentUpdate() {
        return requires(Self & s) { s.engine::Component::OnUpdate(); };
    }
    template <class Self>
    static constexpr bool CallsComponentFixedStep() {
        return requires(Self & s) { s.engine::Component::OnFixedStep(); };
    }
    template <class Self>
    static constexpr bool CallsComponentAfterUpdate() {
        return requires(Self & s) { s.engine::Component::OnAfterUpdate(); };
    }
    template <class Self>
    static constexpr bool CallsCountingUpdate() {
        return requires(Self & s) { s.Counting::OnUpdate(); };
    }
    template <class Self>
    static constexpr bool CallsBetweenUpdate() {
        return requires(Self & s) { s.Between::OnUpdate(); };
    }
};

// Reaches Component's hooks only through a class that does not override them.
class QuietProbe : public enginetest::Quiet {
public:
    template <class Self>
    static constexpr bool CallsQuietUpdate() {
        return requires(Self & s) { s.enginetest::Quiet::OnUpdate(); };
    }
    template <class Self>
    static constexpr bool CallsQuietAfterUpdate() {
        return requires(Self & s) { s.enginetest::Quiet::OnAfterUpdate(); };
    }
};

static_assert(!Probe::CallsComponentUpdate<Probe>(), "Component::OnUpdate must not be callable from a subclass");
static_assert(!Probe::CallsComponentFixedStep<Probe>(), "Component::OnFixedStep must not be callable from a subclass");
static_assert(!Probe::CallsComponentAfterUpdate<Probe>(),
              "Component::OnAfterUpdate must not be callable from a subclass");
static_assert(!QuietProbe::CallsQuietUpdate<QuietProbe>(),
              "through a class that does not override it, the base hook is still Component's");
static_assert(!QuietProbe::CallsQuietAfterUpdate<QuietProbe>(),
              "through a class that does not override it, the base hook is still Component's");
// The same probe sees a real body where there is one, so the checks above can tell.
static_assert(Probe::CallsCountingUpdate<Probe>());
static_assert(Probe::CallsBetweenUpdate<Probe>());

}  // namespace

TEST(BaseHooks, ASubclassCallingItsBasesHooksKeepsGettingThemEveryFrame) {
    engine::World w;
    w.time().SetFixedDeltaTime(kFrame);
    auto* e = w.CreateObject("e")->AddComponent<Extending>();
    for (int i = 0; i < 10; ++i) w.Step(kFrame);
    EXPECT_EQ(e->updates, 10);
    EXPECT_EQ(e->ownUpdates, 10);
    EXPECT_EQ(e->afters, 10);
    EXPECT_EQ(e->ownAfters, 10);
    EXPECT_EQ(e->fixed, e->ownFixed);
    EXPECT_GE(e->fixed, 9) << "one fixed step per frame, give or take the clock's rounding";
    EXPECT_EQ(w.updateListSize(), 1);
    EXPECT_EQ(w.afterUpdateListSize(), 1);
}

TEST(BaseHooks, OnlyTheHooksAClassOverridesKeepItOnTheirLists) {
    struct Case {
        const char* name;
        void (*add)(engine::GameObject&);
        int updateList, afterList;
    };
    const Case cases[] = {
        {"nothing", [](engine::GameObject& o) { o.AddComponent<enginetest::Quiet>(); }, 0, 0},
        {"update", [](engine::GameObject& o) { o.AddComponent<UpdateOnly>(); }, 1, 0},
        {"after", [](engine::GameObject& o) { o.AddComponent<AfterOnly>(); }, 0, 1},
        {"inherited", [](engine::GameObject& o) { o.AddComponent<Between>(); }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World w;
        engine::GameObject* o = w.CreateObject("o");
        c.add(*o);
        w.Step(kFrame);
        EXPECT_EQ(w.updateListSize(), c.updateList);
        EXPECT_EQ(w.afterUpdateListSize(), c.afterList);
        // Disabling and enabling again does not put a hook it lacks back on a list.
        o->SetActive(false);
        o->SetActive(true);
        w.Step(kFrame);
        w.Step(kFrame);
        EXPECT_EQ(w.updateListSize(), c.updateList);
        EXPECT_EQ(w.afterUpdateListSize(), c.afterList);
    }
}
