// The herd. Index: creation · joining · leaving · spending at a station · feedback · building it.
#include "game/player/herd.h"

#include <algorithm>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_grid.h"
#include "engine/tween/tween.h"
#include "game/content/data/models.h"
#include "game/flow/game.h"
#include "game/player/baby_animal.h"
#include "game/player/object_pool_manager.h"
#include "game/player/player.h"

namespace Tarvek {

// ---------------------------------------------------------------- creation

namespace {

// Four floats as one vector register (GCC and Clang both have them; without SIMD they are four
// scalars). A tower's sway is three matrix products a baby, so its matrices stay in registers.
typedef float Lanes __attribute__((vector_size(16)));

Lanes LanesOf(const glm::vec3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
glm::vec3 Vec3Of(Lanes v) { return {v[0], v[1], v[2]}; }

Lanes Column(const glm::vec4& c) { return Lanes{c.x, c.y, c.z, c.w}; }

// The columns of an affine matrix, and a point through it: per lane the sums of AffinePoint, in
// its order, so the results are the same to the bit. Read element by element: a tower's matrix
// has just been built, one element at a time, and whole-column loads would wait for those stores.
struct Affine {
    Lanes c0, c1, c2, c3;
    Affine() = default;
    explicit Affine(const glm::mat4& m) : c0(Column(m[0])), c1(Column(m[1])), c2(Column(m[2])), c3(Column(m[3])) {}
    Lanes operator()(const glm::vec3& p) const { return c0 * p.x + c1 * p.y + c2 * p.z + c3; }
    Lanes operator()(Lanes p) const { return c0 * p[0] + c1 * p[1] + c2 * p[2] + c3; }
};

}  // namespace

void Herd::OnCreate() {
    TKBehaviour::OnCreate();
    registry().Set<Herd>(this);
    Player* owner = player.get();
    if (!owner) {
        engine::log::Error("Herd on '{}': player is not set, so no baby can join", gameObject().name());
        return;
    }
    // The player asks once per saved baby as play starts, and for the developer key.
    owner->onBabyRequested.Subscribe(this, [this](AnimalType type) {
        ObjectPoolManager* pool = ObjectPoolManager::Instance(world());
        if (!pool) {
            engine::log::Error("Herd: there is no baby pool, so the {} baby cannot join", Name(type));
            return;
        }
        AddChild(pool->GetPoolObject(ObjectPoolManager::PoolType::BABY, type));
    });
}

void Herd::OnAfterUpdate() {
    Player* owner = player.get();
    if (!owner) return;
    const Game* controller = game();
    BabyAnimal::HerdFrame frame;
    frame.state = controller ? controller->currentState() : StateGameplay::NONE;
    frame.sway = std::clamp(30.0f * time().deltaTime(), 0.0f, 1.0f);
    frame.ridden = owner->currentAnimal ? &owner->currentAnimal->transform() : &owner->transform();
    RefreshWalk(owner->babies.size());
    if (frame.state != StateGameplay::PLAYING) {
        for (Member& m : _walk)
            if (m.baby) StepOwn(m, frame);
        return;
    }
    // The members that step themselves, in joining order (the ground babies ask for their paths
    // in it). Nothing they do moves a body the sway reads, so the towers may follow after.
    for (const uint32_t i : _ownSteps) StepOwn(_walk[i], frame);
    // Then the towers, in joining order, so a tower moves bottom first and each baby trails where
    // the one below is now. Members of a column come every tenth: the ten towers' chains of sums
    // interleave, where one tower after another would wait on each baby's result in turn.
    // Only `tower` starts set: the rest is filled when a tower's first baby comes, and not read before.
    struct Tower {
        const engine::Transform* tower = nullptr;
        Affine toWorld, toLocal;
        // The second row of toWorld: a baby's own height needs only that lane, in the same sums.
        glm::vec4 height;
        float heightOf(const glm::vec3& p) const { return height.x * p.x + height.y * p.y + height.z * p.z + height.w; }
        // The baby swayed last in this tower and its new local position: the one below the next
        // baby up, whose world position then comes from here rather than from its transform.
        const engine::Transform* lastBody;
        Lanes lastLocal;
    };
    std::array<Tower, kStackColumns> towers;
    // Nothing a member's step does resizes the walk (only RefreshWalk does, above).
    Member* const members = _walk.data();
    const size_t count = _walk.size();
    const Lanes sway = Lanes{1, 1, 1, 1} * frame.sway;
    // A row of the herd at a time: member i stands in column i % kStackColumns.
    for (size_t row = 0; row < count; row += kStackColumns)
        for (size_t c = 0; c < kStackColumns && row + c < count; ++c) {
            Member& m = members[row + c];
            if (!m.tower) continue;
            if (m.body->parent() != m.tower) {
                StepOwn(m, frame);  // moved off its tower without a word: let it step as it is
                continue;
            }
            Tower& t = towers[c];
            // Read once a frame: the sway moves only the babies on a tower, never the tower itself.
            if (t.tower != m.tower) {
                t.tower = m.tower;
                const glm::mat4& toWorld = m.tower->localToWorldMatrix();
                t.toWorld = Affine(toWorld);
                t.height = {toWorld[0][1], toWorld[1][1], toWorld[2][1], toWorld[3][1]};
                t.toLocal = Affine(m.tower->worldToLocalMatrix());
                t.lastBody = nullptr;
            }
            // Where the baby below stands, as BabyAnimal::StepInHerd reads it.
            Lanes below;
            if (m.under == t.lastBody)
                below = t.toWorld(t.lastLocal);
            else if (m.under == t.tower)
                below = t.toWorld.c3;
            else if (m.under->parent() == t.tower)
                below = t.toWorld(m.under->localPosition());
            else
                below = LanesOf(m.under->position());
            const Lanes last = m.lastPos;
            Lanes target = last + 0.95f * (below - last);
            target[1] = t.heightOf(m.body->localPosition());
            const Lanes next = last + sway * (target - last);
            const Lanes local = t.toLocal(next);
            m.body->SetLocalPosition(Vec3Of(local));
            m.lastPos = next;
            t.lastBody = m.body;
            t.lastLocal = local;
        }
}

void Herd::StepOwn(Member& m, const BabyAnimal::HerdFrame& frame) {
    if (m.tower) m.baby->lastPos = Vec3Of(m.lastPos);  // its own step reads it
    m.baby->StepInHerd(frame);
    m.lastPos = LanesOf(m.baby->lastPos);
}

void Herd::MemberChanged(int slot) {
    const size_t from = static_cast<size_t>(std::max(slot, 0));
    // The members read afresh give their babies the lastPos the walk kept, before the babies change.
    for (size_t i = from; i < _walkFresh; ++i) GiveBackLastPos(i);
    _walkFresh = std::min(_walkFresh, from);
}

void Herd::RefreshWalk(size_t members) {
    Player* owner = player.get();
    _walkFresh = std::min(_walkFresh, std::min(members, _walk.size()));
    _walk.resize(members);
    while (!_ownSteps.empty() && _ownSteps.back() >= _walkFresh) _ownSteps.pop_back();
    for (size_t i = _walkFresh; i < members; ++i) {
        Member& m = _walk[i];
        m = Member{};
        BabyAnimal* baby = owner->babies[i].get();
        if (!baby) continue;
        switch (baby->herdStep()) {
            case BabyAnimal::HerdStep::None: continue;
            case BabyAnimal::HerdStep::Sway:
                m.under = &baby->babyUnderneath()->transform();
                m.tower = baby->transform().parent();
                m.lastPos = LanesOf(baby->lastPos);
                break;
            case BabyAnimal::HerdStep::Own: _ownSteps.push_back(static_cast<uint32_t>(i)); break;
        }
        m.baby = baby;
        m.body = &baby->transform();
    }
    _walkFresh = members;
}

void Herd::GiveBackLastPos(size_t slot) {
    if (slot >= _walkFresh || slot >= _walk.size()) return;  // given back when it went stale
    const Member& m = _walk[slot];
    if (!m.tower) return;
    // Only to the baby still there: one destroyed since is not written to.
    const Player* owner = player.get();
    if (owner && slot < owner->babies.size() && owner->babies[slot].get() == m.baby)
        m.baby->lastPos = Vec3Of(m.lastPos);
}

void Herd::OnDestroy() {
    for (size_t i = 0; i < _walk.size(); ++i) GiveBackLastPos(i);
    // A jump that lands after the herd is gone must not call back into it.
    for (auto& column : _listStackAnimal)
        for (const engine::Ref<engine::GameObject>& baby : column)
            if (engine::GameObject* o = baby.get()) engine::tween::Kill(o->transform());
    TKBehaviour::OnDestroy();
}

void Herd::ReserveFor(int babies) {
    Player* owner = player.get();
    if (!owner || babies <= _reservedFor) return;
    // Taken at the first join after the pool or its spares grow, so the joins that fill the pool
    // allocate nothing, not even in the frame of a growth.
    _reservedFor = babies;
    owner->babies.reserve(static_cast<size_t>(babies));
    _walk.reserve(static_cast<size_t>(babies));
    _ownSteps.reserve(static_cast<size_t>(babies));
    for (auto& column : _listStackAnimal) {
        column.reserve(static_cast<size_t>(TowerRoom()));
        if (engine::GameObject* ground = column.empty() ? nullptr : column.front().get())
            ground->transform().ReserveChildren(ground->transform().childCount() + TowerRoom());
    }
}

int Herd::size() const {
    const Player* owner = player.get();
    return owner ? static_cast<int>(owner->babies.size()) : 0;
}

// ---------------------------------------------------------------- joining

void Herd::AddChild(engine::GameObject* child) {
    Player* owner = player.get();
    BabyAnimal* baby = child ? child->GetComponent<BabyAnimal>() : nullptr;
    if (!owner || !baby) {
        engine::log::Error("Herd: AddChild needs a player and a baby object from the pool");
        return;
    }
    const int n = size();
    if (const ObjectPoolManager* pool = ObjectPoolManager::Instance(world()))
        ReserveFor(static_cast<int>(pool->poolBabies().size()) + pool->spareCount());
    std::vector<engine::Ref<engine::GameObject>>& column = _listStackAnimal[static_cast<size_t>(n % kStackColumns)];
    engine::Transform& body = child->transform();
    body.SetPosition(owner->transform().position());
    if (baby->agent) baby->agent->SetEnabled(false);

    engine::GameObject* ground = column.empty() ? nullptr : column.front().get();
    if (n < kStackColumns || !ground) {
        body.ReserveChildren(body.childCount() + TowerRoom());  // the tower it will carry
        // The tween dies with the baby it moves, and the herd ends the jumps it started when it goes
        // (OnDestroy); two pointers keep the callback within std::function's own storage.
        engine::tween::Jump(body, GetNearestPositionForBaby(), kGroundJumpPower, 1, kJumpDuration)
            .OnComplete(this, [baby, this] {
                baby->Activate();
                Puff(baby->transform().position());
            });
    } else {
        const int k = static_cast<int>(column.size());
        engine::GameObject* top = column.back().get();
        baby->SetIsParentedChild(top ? &top->transform() : &ground->transform());
        body.SetParent(&ground->transform(), true);
        const float height = kStackStep * static_cast<float>(k);
        engine::tween::LocalJump(body, {0.0f, height, 0.0f}, height + kStackJumpBase, 1, kJumpDuration)
            .OnComplete(this, [baby, this] {
                baby->SetIsStacked();
                Puff(baby->transform().position());
            });
        body.SetLocalRotation(glm::quat(1, 0, 0, 0));
    }
    column.emplace_back(child);
    baby->SetHerdSlot(n);
    MemberChanged(n);
    owner->babies.emplace_back(baby);
    Pop(*baby);
    ShowHerdSize();
    onBabyJoined.Invoke(size());
}

glm::vec3 Herd::GetNearestPositionForBaby() {
    const glm::vec3 around = player ? player->transform().position() : glm::vec3(0.0f);
    engine::Random& random = world().random();
    const float r1 = random.Range(-kScatter, kScatter);
    const float r2 = random.Range(-kScatter, kScatter);
    engine::NavGrid* grid = world().Get<engine::NavGrid>();
    if (!grid) return around;
    const std::optional<engine::NavHit> hit = grid->FindNearest(around + glm::vec3(r1, 0.0f, r2), kWalkableSearchRadius,
                                                                engine::NavAreaMask(engine::kNavWalkable));
    return hit ? hit->position : around;
}

// ---------------------------------------------------------------- leaving

void Herd::RemoveLastChild() {
    Player* owner = player.get();
    if (!owner || owner->babies.empty()) return;
    std::vector<engine::Ref<engine::GameObject>>& column = _listStackAnimal[(owner->babies.size() - 1) % kStackColumns];
    if (!column.empty()) column.pop_back();
    GiveBackLastPos(owner->babies.size() - 1);
    owner->babies.pop_back();
    MemberChanged(static_cast<int>(owner->babies.size()));
    ShowHerdSize();
}

// ---------------------------------------------------------------- spending at a station

void Herd::UpgradeAnimal(HerdStationSlot* animalToFill, float babiesNumber) {
    if (!animalToFill) return;
    Player* owner = player.get();
    if (!owner) return;
    const glm::vec3 slot = animalToFill->SlotPosition();
    for (int i = 0; static_cast<float>(i) < babiesNumber && !owner->babies.empty(); ++i) {
        const engine::Ref<BabyAnimal> spent = owner->babies.back();
        if (BabyAnimal* baby = spent.get()) {
            baby->LeaveHerd();
            baby->transform().SetPosition(owner->SellPlace);
            InvokeCallback(static_cast<float>(i) * kSpendInterval, [spent, slot] {
                BabyAnimal* flying = spent.get();
                if (!flying) return;
                engine::tween::Jump(flying->transform(), slot, kSpendJumpPower, 1, kJumpDuration).OnComplete([spent] {
                    if (BabyAnimal* arrived = spent.get()) arrived->Death();
                });
            });
        }
        RemoveLastChild();
    }
    animalToFill->HasBeenFilled();
    owner->onPlayerBuy.Invoke();
}

// ---------------------------------------------------------------- feedback

void Herd::ShowHerdSize() {
    if (Player* owner = player.get()) owner->ShowBabiesNumber(size());
}

void Herd::Pop(BabyAnimal& baby) {
    // The saved herd comes back quietly, like its landings.
    if (time().frameCount() <= static_cast<uint64_t>(BabyAnimal::kQuietFrames) || !baby.visual) return;
    engine::Transform& looks = baby.visual->transform();
    looks.SetLocalScale(0.4f * baby.baseScale());
    engine::tween::Scale(looks, baby.baseScale(), 0.2f).SetEase(engine::tween::Ease::OutBack);
}

void Herd::Puff(const glm::vec3& at) {
    engine::render::ParticleSystem* particles = puff.get();
    if (!particles || time().frameCount() <= static_cast<uint64_t>(BabyAnimal::kQuietFrames)) return;
    particles->transform().SetPosition(at);
    particles->Emit(kPuffParticles);
}

// ---------------------------------------------------------------- building it

namespace {

engine::GameObject* BuildBabyObject(engine::World& world, engine::Transform* parent) {
    engine::GameObject* root = world.CreateObject("Baby", parent);
    auto* agent = root->AddComponent<engine::NavAgent>();
    // Quick enough to keep up with a boosted rider, and agile in the turns.
    agent->speed = 16.0f;
    agent->acceleration = 40.0f;
    agent->angularSpeed = 540.0f;
    agent->radius = 0.45f;
    agent->stoppingDistance = 1.2f;
    agent->areaMask = engine::NavAreaMask(engine::kNavWalkable);
    agent->SetEnabled(false);
    // Built as the species ridden now, which is what the pool's babies will mostly join as.
    AnimalType shown = AnimalType::COW;
    if (const Herd* herd = Herd::Instance(world))
        if (const Player* owner = herd->player.get(); owner && owner->currentAnimal)
            shown = owner->currentAnimal->myType;
    engine::GameObject* visual = content::BuildBabyVisual(world, &root->transform(), shown);
    auto* baby = root->AddComponent<BabyAnimal>();
    baby->agent = agent;
    baby->visual = visual;
    return root;
}

}  // namespace

Herd* BuildHerd(engine::World& world, Player& owner) {
    if (!world.HasTemplate(kBabyTemplatePath)) world.RegisterTemplate(kBabyTemplatePath, BuildBabyObject);
    Herd* herd = nullptr;
    world.Build([&]() -> engine::GameObject* {
        engine::GameObject* object = world.CreateObject("ObjectPoolManager");
        auto* pool = object->AddComponent<ObjectPoolManager>();
        pool->babyTemplate = kBabyTemplatePath;

        engine::GameObject* cloud = world.CreateObject("HerdPuff", &object->transform());
        auto* particles = cloud->AddComponent<engine::render::ParticleSystem>();
        particles->looping = false;
        particles->playOnAwake = false;
        particles->rateOverTime = 0;
        particles->startLifetime = 0.45f;
        particles->startSpeed = 3.0f;
        particles->startSpeedSpread = 1.0f;
        particles->spreadAngle = 80.0f;
        particles->startSize = 0.45f;
        particles->endSize = 0.1f;
        particles->startColor = engine::render::Color(1.0f, 1.0f, 0.95f, 0.9f);
        particles->endColor = engine::render::Color(1.0f, 1.0f, 1.0f, 0.0f);
        particles->gravityModifier = 0.3f;
        particles->emitterRadius = 0.4f;

        herd = object->AddComponent<Herd>();
        herd->player = &owner;
        herd->puff = particles;
        return object;
    });
    return herd;
}

}  // namespace Tarvek
