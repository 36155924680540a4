/*
 * Keeps grass round a moving player with one fixed set of blades: three parts of rows leapfrog
 * forward, each move giving a part its next field. A cut blade leaves its row, flies to the
 * animal's mouth and returns hidden under the row until the part moves again and regrows it.
 * Standing blades are drawn by instance batches instead of their own renderers, so a change of
 * place or visibility has to be passed on through SyncBlade. A move is spread over frames, but its
 * bonus rolls are drawn when it begins, so the pacing does not change which blades become bonuses.
 */
#include "game/fields/grass_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/raycast.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "game/content/data/tuning.h"
#include "game/fields/bonus_grass.h"
#include "game/framework/dump.h"
#include "game/player/player.h"

namespace Tarvek {

namespace {

constexpr std::string_view kGrassTag = "Grass";
constexpr std::string_view kSpecialTag = "SpecialGrass";
// Distances along z: a stretch of 160 holds eight segments of 20. The first six carry grass, two
// for each of three fields, and the last two are bare.
constexpr int kStretch = 160;
constexpr int kSegment = 20;

bool IsSpecial(const engine::GameObject& blade) { return blade.tag().find("Special") != std::string::npos; }

}  // namespace

// ---------------------------------------------------------------- start-up and end

void GrassManager::OnCreate() {
    // One per world: a second one removes itself.
    if (GrassManager* first = Instance(world()); first && first != this) {
        world().Destroy(this);
        return;
    }
    registry().Set<GrassManager>(this);
    registry().Set<FieldList>(this, this);
    registry().Set<GrassCutter>(this, this);
    TKBehaviour::OnCreate();
    Dump::Of(world()).Add(this, [this](nlohmann::json& out) { out["bladesCut"] = _bladesCut; });

    // The rows come first: the batches walk grassRows, and the decoration pool takes its size from
    // the blade count found here. If the rows do not fit the field, grassRows stays empty and
    // nothing else starts.
    InitGrassRows();
    if (grassRows.empty()) return;
    DrawPartsInstanced();
    MakeBonusDecorations();
    _flights.reserve(64);
    _freeFlights.reserve(64);
    StartRoutine(UpdateFieldAB());

    // Read before a flight has squashed a blade; Land gives this one scale to each blade it puts
    // back.
    engine::Transform* firstRow = grassRows[0].listGrassParent;
    if (firstRow->childCount() > 0) {
        _baseScaleGrass = firstRow->GetChild(0)->localScale();
    } else {
        engine::log::Error("GrassManager: row 0 has no blade, so cut blades are restored to scale 1");
        _baseScaleGrass = glm::vec3(1);
    }
    ColorRandomBonusGrass(0);
}

void GrassManager::InitGrassRows() {
    grassRows.clear();
    _baseNumberGrass = 0;
    const int entries = static_cast<int>(field.fieldHeight);
    if (entries < kRowCount || transform().childCount() < entries) {
        engine::log::Error("GrassManager: the field needs at least {} rows; fieldHeight is {} and there are {} rows",
                           kRowCount, field.fieldHeight, transform().childCount());
        return;
    }
    grassRows.resize(static_cast<size_t>(entries));
    _rowDepth.assign(static_cast<size_t>(entries), 0.0f);
    for (int i = 0; i < entries; ++i) {
        engine::Transform* row = transform().GetChild(i);
        // Parts 0 and 1 start on field 0, part 2 on field 1.
        grassRows[static_cast<size_t>(i)] = {row, i < 2 * kPartRows ? 0 : 1};
        _baseNumberGrass += static_cast<float>(row->childCount());
        // A row starts at local z 0 and its blades carry the depth: those of row 45 have z 45, so
        // moving the row to 60 puts them at 105. The depth is stored because the row may later
        // stand empty while its blades fly. A row without blades keeps depth 0.
        if (row->childCount() > 0) _rowDepth[static_cast<size_t>(i)] = row->GetChild(0)->localPosition().z;
    }
    _currentNumberGrass = _baseNumberGrass;
    // Room for every part's rolls, so a move in play allocates nothing.
    const int partRows = PartRows();
    for (int g = 0; g < kParts; ++g) {
        PartMove& m = _partMoves[g];
        m.pending = false;
        size_t blades = 0;
        for (int i = partRows * g; i < std::min(partRows * (g + 1), entries); ++i)
            blades += static_cast<size_t>(transform().GetChild(i)->childCount());
        m.rolls.reserve(blades);
        m.bladesAtMove.reserve(static_cast<size_t>(partRows));
    }
}

void GrassManager::OnQuit() {
    // The part materials are shared assets: leave them showing the fields they start with.
    if (grassRows.size() >= static_cast<size_t>(kRowCount) && fieldSettings.size() >= 2) {
        // Rows 0, 25 and 50 lie in the first, second and third part, and one blade is enough to
        // reach the material its part shares.
        SetPartTexture(0, fieldSettings[0].fieldColor);
        SetPartTexture(25, fieldSettings[0].fieldColor);
        SetPartTexture(50, fieldSettings[1].fieldColor);
    }
    TKBehaviour::OnQuit();
}

void GrassManager::OnDestroy() {
    // A blade in the air belongs to the animal until it lands; it must not land on a manager that is gone.
    _flights.clear();
    _freeFlights.clear();
    _flyingCount = 0;
    DropPartBatches(false);
    // The pool is let go before the holder its spares hang under is destroyed.
    _bonusDecorations = engine::Pool();
    if (engine::GameObject* holder = _spareHolder.get()) world().Destroy(holder);
    registry().Release(this);
    TKBehaviour::OnDestroy();
}

// ---------------------------------------------------------------- authoring

void GrassManager::SuppressField() {
    _flights.clear();
    _freeFlights.clear();
    _flyingCount = 0;
    DropPartBatches(false);
    grassRows.clear();
    for (PartMove& m : _partMoves) m.pending = false;
    // Backwards, so a removal never shifts a child still to be visited, and immediate, so the rows
    // generated next count from position 0.
    for (int i = transform().childCount() - 1; i >= 0; --i)
        world().DestroyImmediate(&transform().GetChild(i)->gameObject());
    numberObject = 0;
}

void GrassManager::GenerateField() {
    SuppressField();
    // With a step of 0 or less, z or x would never reach its limit and the loops below would not
    // end.
    if (spacing.spaceX <= 0 || spacing.spaceY <= 0) {
        engine::log::Error("GrassManager: GenerateField needs spaceX and spaceY above 0 (got {} and {})",
                           spacing.spaceX, spacing.spaceY);
        return;
    }
    if (!world().HasTemplate(grassObject)) {
        engine::log::Error("GrassManager: GenerateField has no blade template \"{}\"", grassObject);
        return;
    }
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world());
    const int grassLayer = physics.layers().NameToLayer(kGrassTag);
    // Blades planted so far are kept out of the rays, or one of them could pass for ground.
    const engine::LayerMask mask = engine::LayerMask::DefaultRaycastLayers() & ~engine::LayerMask::Of(grassLayer);

    // A scene still being built has not enabled its colliders, so the physics cannot see its ground
    // yet: such colliders are tested one by one instead.
    std::vector<engine::Collider*> pending;
    world().FindObjectsOfType<engine::Collider>(pending, true);
    // What stays in the list could be ground but is not yet simulated: enabled, solid, on a layer
    // of the mask and not part of this field.
    std::erase_if(pending, [&](engine::Collider* c) {
        return c->simulated() || !c->enabled() || c->isTrigger() || !mask.Contains(c->layer()) ||
               c->transform().IsChildOf(&transform());
    });
    const glm::vec3 down(0, -1, 0);
    auto groundBelow = [&](const glm::vec3& origin) {
        engine::RaycastHit hit;
        if (physics.Raycast(origin, down, hit, engine::kInfinity, mask)) return true;
        float distance = 0;
        glm::vec3 normal(0);
        for (engine::Collider* c : pending)
            if (engine::RaycastShape(c->worldShape(), origin, down, engine::kInfinity, distance, normal)) return true;
        return false;
    };

    const float halfWidth = field.fieldWidth / 2;
    int misses = 0;
    for (int zi = 0;; ++zi) {
        const float z = static_cast<float>(zi) * spacing.spaceY;
        if (z >= field.fieldHeight) break;
        // The row is made even if none of its points finds ground. Rows are known by their
        // position among the children, so a missing one would shift those behind it into the wrong
        // place or part.
        engine::GameObject* row = world().CreateObject(fmt::format("{}", z), &transform());
        row->transform().SetLocalPosition(glm::vec3(0));
        for (int xi = 0;; ++xi) {
            // Computed from the index instead of summed, so rounding does not pile up along the
            // row. A width of 20 with a step of 0.095 runs from -10 to 9.95, which is 211 blades.
            const float x = -halfWidth + static_cast<float>(xi) * spacing.spaceX;
            if (x >= halfWidth) break;
            const glm::vec3 origin = row->transform().position() + glm::vec3(x, 0, z) + glm::vec3(0, 1, 0);
            if (!groundBelow(origin)) {
                ++misses;
                continue;
            }
            engine::GameObject* blade = world().Instantiate(grassObject, &row->transform());
            if (!blade) return;
            // Room for the bonus decoration a regrowth may hang on it, so that costs play nothing.
            blade->transform().ReserveChildren(blade->transform().childCount() + 1);
            blade->transform().SetLocalPosition({x, 0, z});
            auto angle = [&](bool frozen) {
                // A frozen axis draws no random number, so changing the flags also changes the
                // later draws from the same generator.
                return frozen ? 0.0f : static_cast<float>(world().random().Range(0, 360));
            };
            const float rx = angle(randomRotation.freezeRotX);
            const float ry = angle(randomRotation.freezeRotY);
            const float rz = angle(randomRotation.freezeRotZ);
            blade->transform().SetLocalEulerAngles({rx, ry, rz});
            if (auto* renderer = blade->GetComponentInChildren<engine::render::MeshRenderer>(true)) {
                // At a height of 60 the thirds meet at 20 and 40. Blades of the first third keep
                // the material their template gave them.
                if (z >= 2 * field.fieldHeight / 3) {
                    if (matThirdPartAB) renderer->SetSharedMaterial(matThirdPartAB);
                } else if (z >= field.fieldHeight / 3) {
                    if (matSecondPart) renderer->SetSharedMaterial(matSecondPart);
                }
            }
        }
        physics.MarkMoved(row->transform());
    }
    numberObject = transform().childCount();
    if (misses > 0)
        engine::log::Warning("GrassManager: {} grid points found no ground below them and have no blade", misses);
}

// ---------------------------------------------------------------- drawing the parts

void GrassManager::DrawPartsInstanced() {
    // Batched blades have their own renderers off, and the test below skips such blades. The old
    // batches must switch them on again first, or a second call would leave the blades out of the
    // new batches.
    DropPartBatches(true);
    // 60 rows give 61 / 3 = 20 to a part, so row 45 falls in part 2. The cap below keeps rows
    // beyond the third part's share in that part.
    const int partRows = (static_cast<int>(grassRows.size()) + 1) / 3;
    size_t blades = 0;
    for (const Row& row : grassRows) blades += static_cast<size_t>(row.listGrassParent->childCount());
    _bladeSlots.reserve(blades);
    for (size_t r = 0; r < grassRows.size(); ++r) {
        const int part = std::min(static_cast<int>(r) / partRows, 2);
        engine::Transform& row = *grassRows[r].listGrassParent;
        for (int i = 0; i < row.childCount(); ++i) {
            engine::GameObject& blade = row.GetChild(i)->gameObject();
            auto* renderer = blade.GetComponent<engine::render::MeshRenderer>();
            // Only a plain blade joins a batch (one mesh, one material, no shadow); any other draws itself.
            if (!renderer || !renderer->enabled() || !renderer->mesh || renderer->materialCount() != 1 ||
                !renderer->sharedMaterial() || renderer->castShadow)
                continue;
            int index = -1;
            // A batch is shared only within one part, with the same mesh and the same material.
            // There are few of them, so a plain search will do.
            for (size_t b = 0; b < _partBatches.size() && index < 0; ++b) {
                const engine::render::InstanceBatch* batch = _partBatches[b].batch.get();
                if (_partBatches[b].part == part && batch && batch->mesh == renderer->mesh &&
                    batch->material == renderer->sharedMaterial())
                    index = static_cast<int>(b);
            }
            if (index < 0) {
                if (!_batchRoot) _batchRoot = world().CreateObject("GrassBatches");
                engine::GameObject* holder =
                    world().CreateObject(fmt::format("Part {}", part), &_batchRoot->transform());
                holder->SetLayer(blade.layer());
                auto* batch =
                    holder->AddComponent<engine::render::InstanceBatch>(renderer->mesh, renderer->sharedMaterial());
                batch->Reserve(partRows * row.childCount());
                index = static_cast<int>(_partBatches.size());
                _partBatches.push_back({part, batch});
            }
            engine::render::InstanceBatch& batch = *_partBatches[static_cast<size_t>(index)].batch;
            const int slot = batch.Add(blade.transform().localToWorldMatrix(), renderer->color);
            _bladeSlots.push_back({&blade, index, slot, engine::Ref<engine::render::MeshRenderer>(renderer)});
            // The batch draws the blade from here on; with both on it would be drawn twice.
            renderer->SetEnabled(false);
        }
    }
    // At most half full, so a probe ends after a step or two.
    uint32_t bits = 4;
    while ((size_t{1} << bits) < 2 * _bladeSlots.size()) ++bits;
    // For 12660 blades the loop stops at 15 bits, since 32768 is the first power of two not below
    // 25320, and the shift becomes 49.
    _slotShift = 64 - bits;
    _slotTable.assign(size_t{1} << bits, 0);
    const size_t mask = _slotTable.size() - 1;
    for (size_t i = 0; i < _bladeSlots.size(); ++i) {
        size_t at = SlotHome(_bladeSlots[i].blade);
        while (_slotTable[at] != 0) at = (at + 1) & mask;
        // Places hold the index plus one, which leaves 0 to mean empty.
        _slotTable[at] = static_cast<uint32_t>(i + 1);
    }
    // A blade already hidden under its row starts hidden.
    for (const BladeSlot& s : _bladeSlots) SyncBlade(*s.blade);
}

void GrassManager::DropPartBatches(bool restoreRenderers) {
    // Blades that stay draw themselves again; blades about to go need not.
    if (restoreRenderers)
        for (BladeSlot& s : _bladeSlots)
            if (engine::render::MeshRenderer* r = s.renderer.get()) r->SetEnabled(true);
    // The table holds indices into _bladeSlots, so the two are always cleared together.
    _bladeSlots.clear();
    _slotTable.clear();
    _partBatches.clear();
    if (engine::GameObject* root = _batchRoot.get()) world().Destroy(root);
    _batchRoot.Reset();
}

// Starts at the blade's home place in the table and steps on past other blades until it meets this
// one or an empty place. At most half the table is filled, so the search always ends. Null means
// the blade has no slot, or the slot's renderer is gone. The pointer holds only until the batches
// are dropped or rebuilt.
const GrassManager::BladeSlot* GrassManager::SlotOf(const engine::GameObject& blade) const {
    if (_slotTable.empty()) return nullptr;
    const size_t mask = _slotTable.size() - 1;
    for (size_t at = SlotHome(&blade);; at = (at + 1) & mask) {
        const uint32_t entry = _slotTable[at];
        if (entry == 0) return nullptr;
        const BladeSlot& s = _bladeSlots[entry - 1];
        if (s.blade != &blade) continue;
        // The renderer's owner confirms the key: an address can be reused once its blade is gone.
        const engine::render::MeshRenderer* r = s.renderer.get();
        return r && &r->gameObject() == &blade ? &s : nullptr;
    }
}

// Copies a blade's state into its batch, so it has to run after the blade's place or its own
// renderer changes. A landed blade lies kHiddenDepth below its row and a standing one at 0; half
// that depth tells them apart. A blade without a slot is left alone.
void GrassManager::SyncBlade(const engine::GameObject& blade) {
    const BladeSlot* s = SlotOf(blade);
    if (!s) return;
    engine::render::InstanceBatch* batch = _partBatches[static_cast<size_t>(s->batch)].batch.get();
    if (!batch) return;
    const engine::Transform& t = blade.transform();
    const engine::render::MeshRenderer* own = s->renderer.get();
    // A blade under its row, or one its own renderer draws, is not the batch's to show.
    if ((own && own->enabled()) || t.localPosition().y < -kHiddenDepth / 2)
        batch->Hide(s->slot);
    else
        batch->Set(s->slot, t.localToWorldMatrix());
}

engine::render::InstanceBatch* GrassManager::partBatch(int i) const {
    if (i < 0 || i >= partBatchCount()) return nullptr;
    return _partBatches[static_cast<size_t>(i)].batch.get();
}

int GrassManager::PartOf(const engine::GameObject& blade) const {
    const BladeSlot* s = SlotOf(blade);
    return s ? _partBatches[static_cast<size_t>(s->batch)].part : -1;
}

bool GrassManager::ShownInPart(const engine::GameObject& blade) const {
    const BladeSlot* s = SlotOf(blade);
    if (!s) return false;
    const engine::render::InstanceBatch* batch = _partBatches[static_cast<size_t>(s->batch)].batch.get();
    // The matrices must match exactly, so a blade moved without a SyncBlade does not count as
    // shown.
    return batch && batch->IsShown(s->slot) && batch->model(s->slot) == blade.transform().localToWorldMatrix();
}

// ---------------------------------------------------------------- cutting

int GrassManager::TakeFlight() {
    // Lost blades are searched for only when no slot is free, so an ordinary cut does not walk the
    // list.
    if (_freeFlights.empty()) {
        // A blade whose animal was destroyed under it never lands: its slot is taken back here.
        for (size_t i = 0; i < _flights.size(); ++i)
            if (_flights[i].inUse && !_flights[i].blade) {
                _flights[i] = {};
                _freeFlights.push_back(static_cast<int>(i));
                --_flyingCount;
            }
    }
    if (_freeFlights.empty()) {
        // Growing can move the whole vector, so the slot is handed out as an index and callers
        // take their reference afterwards.
        _flights.emplace_back();
        _freeFlights.push_back(static_cast<int>(_flights.size()) - 1);
    }
    const int slot = _freeFlights.back();
    _freeFlights.pop_back();
    ++_flyingCount;
    return slot;
}

FieldSettings GrassManager::GrassCutted(engine::GameObject& grass, engine::Transform& animal) {
    engine::Transform& blade = grass.transform();
    engine::Transform* row = blade.parent();
    // A blade stands in the field only while its grandparent is this manager. In flight its parent
    // is the animal, the index becomes -1, and a second bite is worth 0.
    const int rowIndex = row && row->parent() == &transform() ? row->GetSiblingIndex() : -1;
    // Moves keep the animal away from rows still waiting; should one be reached all the same, its
    // part is placed first, so each blade keeps the roll drawn for it.
    if (RowAwaitsPlacement(rowIndex)) PlacePartRows(rowIndex / PartRows(), std::numeric_limits<int>::max());
    if (rowIndex < 0 || rowIndex >= static_cast<int>(grassRows.size())) {
        // Already in the air (or not one of this field's blades): nothing more to eat.
        FieldSettings nothing;
        nothing.grassValue = 0;
        return nothing;
    }
    // Read before SetParent turns it into a place relative to the animal; Land brings the blade
    // back to it.
    const glm::vec3 rowPosition = blade.localPosition();
    Crunch(blade.position(), rowIndex);

    // The blade stops touching anything while it flies, so it is eaten once.
    if (auto* collider = grass.GetComponent<engine::Collider>()) collider->SetEnabled(false);
    // It leaves its part's batch and flies drawn by its own renderer.
    if (const BladeSlot* s = SlotOf(grass)) {
        // The renderer goes on first, because SyncBlade hides the batch's copy when it sees the
        // blade drawing itself.
        if (engine::render::MeshRenderer* own = s->renderer.get()) own->SetEnabled(true);
        SyncBlade(grass);
    }
    blade.SetParent(&animal, true);
    const int slot = TakeFlight();
    Flight& flight = _flights[static_cast<size_t>(slot)];
    flight = {};
    flight.blade = &grass;
    flight.row = row;
    flight.position = rowPosition;
    flight.inUse = true;

    _currentNumberGrass -= 1;
    ++_bladesCut;
    // Passes the share cut so far: with 200 blades at the start, the third cut gives 1 - 197 / 200
    // = 0.015. Regrowth adds nothing back to the count.
    onGrassCutted.Invoke(1 - _currentNumberGrass / _baseNumberGrass);

    const FieldSettings& settings =
        fieldSettings[static_cast<size_t>(grassRows[static_cast<size_t>(rowIndex)].currentState)];
    if (!IsSpecial(grass)) return settings;

    // Tag and decoration go before the flight ends, so the blade comes back to its row as a plain
    // one. The raised worth is set on a copy, which leaves the field's shared entry as it was.
    grass.SetTag(std::string(kGrassTag));
    DestroyBonusOf(grass);
    FieldSettings bonus(settings);
    bonus.grassValue = kBonusGrassValue;
    if (Player* p = player()) p->AddAStar();
    onBonusGrassCutted.Invoke();
    return bonus;
}

void GrassManager::Crunch(const glm::vec3& at, int rowIndex) {
    engine::render::ParticleSystem* bits = crunch.get();
    if (!bits) return;
    // The count starts again with the first cut of each frame; cuts beyond kCrunchCutsPerFrame are
    // still eaten but throw no bits.
    if (_crunchFrame != time().frameCount()) {
        _crunchFrame = time().frameCount();
        _crunchCuts = 0;
    }
    if (++_crunchCuts > kCrunchCutsPerFrame) return;
    const int state = grassRows[static_cast<size_t>(rowIndex)].currentState;
    const auto& texture = fieldSettings[static_cast<size_t>(state)].fieldColor;
    // Mixes 35% of a pale yellow into the field's colour: a pixel of (51, 102, 0) becomes about
    // (0.48, 0.61, 0.28). Without a texture the bits keep the colour they last had.
    if (texture) {
        // Lighter than the standing blades, so the bits read against them.
        const glm::vec3 c = glm::mix(glm::vec3(texture->GetPixel(1, 1)) / 255.0f, glm::vec3(1.0f, 1.0f, 0.8f), 0.35f);
        // Start and end differ only in alpha, so the bits fade out without changing colour.
        bits->startColor = engine::render::Color(c.r, c.g, c.b, 1.0f);
        bits->endColor = engine::render::Color(c.r, c.g, c.b, 0.0f);
    }
    bits->transform().SetPosition(at + glm::vec3(0, 0.25f, 0));
    bits->Emit(kCrunchParticles);
}

void GrassManager::OnAfterUpdate() { StepFlights(time().deltaTime()); }

namespace {

// A tween's sums, so a flight reads as the tweens it replaces: exact at both ends.
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) { return a * (1.0f - t) + b * t; }

}  // namespace

void GrassManager::StepFlights(float dt) {
    if (_flyingCount == 0) return;
    const double duration = kCutDuration;
    for (size_t i = 0; i < _flights.size(); ++i) {
        Flight& f = _flights[i];
        if (!f.inUse) continue;
        engine::GameObject* blade = f.blade.get();
        // One whose animal took it down with it never lands; TakeFlight reclaims its slot.
        if (!blade) continue;
        engine::Transform& t = blade->transform();
        f.elapsed += dt;
        if (!f.started) {
            // Read on the first step, when the blade already hangs under the animal, so the start
            // and kMouth are in the same space.
            f.from = t.localPosition();
            f.fromHeight = t.localScale().y;
            f.started = true;
        }
        const double q = f.elapsed / duration;
        const float e = q < 1 ? engine::tween::Evaluate(engine::tween::kDefaultEase, static_cast<float>(q)) : 1.0f;
        const glm::vec3 scale = t.localScale();
        // Only the height shrinks with the flight: at an eased 0.25, a blade of height 1 is a
        // quarter of the way to the mouth and 0.75 high. At 1 it is exactly at the mouth with
        // height 0.
        t.SetLocalPositionAndScale(Lerp(f.from, kMouth, e), {scale.x, f.fromHeight * (1.0f - e), scale.z});
        // Land clears the record but never resizes _flights, so the loop can go on after it.
        if (q >= 1) Land(static_cast<int>(i));
    }
}

void GrassManager::Land(int slot) {
    Flight& f = _flights[static_cast<size_t>(slot)];
    if (engine::GameObject* blade = f.blade.get()) {
        engine::Transform& t = blade->transform();
        // Back on its row, hidden under the ground: where the row is now, should it have moved meanwhile.
        t.SetParent(f.row, false);
        t.SetLocalPosition(f.position - glm::vec3(0, kHiddenDepth, 0));
        t.SetLocalScale(_baseScaleGrass);
        if (auto* collider = blade->GetComponent<engine::Collider>()) collider->SetEnabled(true);
        if (const BladeSlot* s = SlotOf(*blade)) {
            // The batch is in charge of the blade again, and the blade's depth keeps it hidden
            // until RegrowBlade lifts it.
            if (engine::render::MeshRenderer* own = s->renderer.get()) own->SetEnabled(false);
            SyncBlade(*blade);
        }
    }
    f = {};
    _freeFlights.push_back(slot);
    --_flyingCount;
}

void GrassManager::SpareBonusDecoration(engine::GameObject& decoration) {
    if (_bonusDecorations.IndexOf(&decoration) >= 0)
        _bonusDecorations.Give(&decoration);
    else
        world().Destroy(&decoration);  // not one of the pool's: an authored bonus goes for good
}

void GrassManager::MakeBonusDecorations() {
    if (_bonusDecorations.valid() || bonusGrass.empty()) return;
    engine::GameObject* holder = world().CreateObject("BonusSpares");
    // Under an inactive holder the spares stay out of the scene until a blade takes one.
    holder->SetActive(false);
    _spareHolder = holder;
    engine::PoolDef def;
    def.name = "bonus decorations";
    def.templatePath = bonusGrass;
    def.parent = &holder->transform();
    // A regrown blade turns bonus with the chance of its field part (part / 1000): every blade at
    // the last part's chance bounds what the field holds, so that many are made with the field and
    // play builds none.
    const int parts = std::max(1, FieldCount());
    // With 12660 blades and 10 fields this is 12660 * 9 / 1000 = 113.94, rounded up to 114
    // decorations.
    def.initialSize = static_cast<int>(std::ceil(_baseNumberGrass * static_cast<float>(parts - 1) / 1000.0f));
    _bonusDecorations = engine::Pool(world(), std::move(def));
}

engine::GameObject* GrassManager::TakeBonusDecoration(engine::Transform& blade) {
    // Made with the field; here only when the template was set after it.
    if (!_bonusDecorations.valid()) MakeBonusDecorations();
    // Null when the pool has none to give; RegrowBlade then still tags the blade as a bonus, only
    // without a decoration.
    engine::GameObject* decoration = _bonusDecorations.Take();
    if (decoration) decoration->transform().SetParent(&blade, false);
    return decoration;
}

void GrassManager::DestroyBonusOf(engine::GameObject& blade) {
    for (int i = 0; i < blade.transform().childCount(); ++i) {
        engine::GameObject& child = blade.transform().GetChild(i)->gameObject();
        if (child.GetComponentInChildren<BonusGrass>(true)) {
            // A blade carries one decoration, and giving it back may change the list being walked,
            // so the search stops here.
            SpareBonusDecoration(child);
            return;
        }
    }
}

// ---------------------------------------------------------------- regrowth and bonus colour

void GrassManager::GrassGrow(engine::Transform& parentObject, float chanceToBonus) {
    // Regrows a row at once and draws each roll as it goes. A paced move draws its rolls in
    // BeginPartMove and passes them to RegrowBlade itself.
    for (int i = 0; i < parentObject.childCount(); ++i)
        RegrowBlade(*parentObject.GetChild(i), world().random().Range(0.0f, 1.0f), chanceToBonus);
    engine::PhysicsWorld::Of(world()).MarkMoved(parentObject);
}

void GrassManager::RegrowBlade(engine::Transform& blade, float roll, float chanceToBonus) {
    engine::GameObject& grass = blade.gameObject();
    // Field 7 has a chance of 0.007: a roll of 0.005 makes the blade a bonus, while 0.2 makes it
    // plain and takes off an old decoration. The tag still tells the blade's previous state here,
    // so it is changed only after the check.
    if (roll <= chanceToBonus) {
        // A blade that is already a bonus keeps its one decoration.
        if (!IsSpecial(grass) || !grass.GetComponentInChildren<BonusGrass>(true)) {
            if (engine::GameObject* decoration = TakeBonusDecoration(blade))
                decoration->transform().SetLocalPosition(glm::vec3(0));
        }
        grass.SetTag(std::string(kSpecialTag));
    } else if (IsSpecial(grass)) {
        grass.SetTag(std::string(kGrassTag));
        DestroyBonusOf(grass);
    }
    const glm::vec3 p = blade.position();
    // Height 0 lifts a hidden blade back to the ground, while x and z already follow the row.
    // SyncBlade comes after it, so the batch copies the final place.
    blade.SetPosition({p.x, 0, p.z});
    SyncBlade(grass);
}

void GrassManager::ColorRandomBonusGrass(float valueColor) {
    // One looping tween of two seconds plays both legs (there, then back, each eased from its own
    // start), so the cycle costs nothing after it starts.
    const float from = valueColor;
    const float to = valueColor == 0 ? 1.0f : 0.0f;
    _bonusColorValue = from;
    if (matBonusGrass) matBonusGrass->color = gradBonus.Evaluate(from);
    engine::tween::To<float>(
        engine::tween::Target(*this), [] { return 0.0f; },
        [this, from, to](float u) {
            // From 0, u = 0.5 is halfway up the first leg and u = 1.5 halfway back down the
            // second. Both legs meet at the far end, and the second ends where the next loop
            // begins.
            const bool back = u >= 1;
            const float e = engine::tween::Evaluate(engine::tween::kDefaultEase, back ? u - 1 : u);
            _bonusColorValue = back ? to + (from - to) * e : from + (to - from) * e;
            if (matBonusGrass) matBonusGrass->color = gradBonus.Evaluate(_bonusColorValue);
        },
        2.0f, 2.0f)
        .SetEase(engine::tween::Ease::Linear)
        .SetLoops(-1, engine::tween::LoopType::Restart);
}

// ---------------------------------------------------------------- mowing and strengths

GrassBite GrassManager::Cut(engine::GameObject& blade, engine::Transform& eater) {
    // The cut has its full effect (flight, events, star); only the strength and worth are passed
    // on. For a blade already in the air both are 0.
    const FieldSettings settings = GrassCutted(blade, eater);
    return {settings.strengh, settings.grassValue};
}

bool GrassManager::SimulateGrassCut(int32_t fieldNumber) {
    if (fieldNumber < 0 || fieldNumber >= FieldCount()) {
        engine::log::Error("GrassManager: SimulateGrassCut of field {}, but there are {} fields", fieldNumber,
                           FieldCount());
        return false;
    }
    Player* p = player();
    const auto* tuning = world().Get<content::Tuning>();
    if (!p || !p->currentAnimal || !tuning) {
        engine::log::Error("GrassManager: SimulateGrassCut needs the player, its animal and the tuning");
        return false;
    }
    const RiddenAnimal& animal = *p->currentAnimal;
    const int evolution = animal.GetEvolutionLevel();
    // What the field's strength has left over the animal. Strength 100 against level 40, power 10
    // and evolution 2 leaves 100 - 40 - 10 - 30 = 20, which passes when difficultyMax is 20 or
    // more.
    const int d = fieldSettings[static_cast<size_t>(fieldNumber)].strengh - animal.GetLevelAnimal() -
                  tuning->Species(animal.myType).power - 15 * evolution;
    if (static_cast<float>(d) <= tuning->stats.difficultyMax) return true;
    // Over the limit, a rewardSpeed above 0 or the animal's own Cheat still lets it cut.
    if (p->rewardSpeed > 0) return true;
    return animal.Cheat();
}

int GrassManager::FieldStrength(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= FieldCount()) {
        engine::log::Error("GrassManager: no field {} (there are {})", fieldIndex, FieldCount());
        return 0;
    }
    return fieldSettings[static_cast<size_t>(fieldIndex)].strengh;
}

// ---------------------------------------------------------------- the three-field layout

engine::Transform* GrassManager::Followed() const {
    if (engine::GameObject* o = follow.get()) return &o->transform();
    if (Player* p = player()) return &p->transform();
    return nullptr;
}

engine::Routine GrassManager::UpdateFieldAB() {
    for (;;) {
        // Older moves go on before new ones can begin, and they do so even when there is nothing
        // to follow.
        PlacePendingRows();
        if (engine::Transform* t = Followed()) AdvanceFieldsAB(static_cast<int>(t->position().z));
        co_await engine::NextFrame{};
    }
}

// Checks the segment Z is in, the one behind and the one ahead, and moves the part meant for each
// unless its first row already shows the right field. Segment s belongs to part s % 3 and field s
// / 2 of its stretch. At Z = 43, L is 40 and k is 2, so segment 3 lies ahead: field 1, part 0,
// offset 1, and part 0 goes to z 60.
void GrassManager::AdvanceFieldsAB(int Z) {
    // The starting layout covers this far. Above 25, Z - 3 and Z - 20 are positive, so the
    // remainders and stretch numbers taken from them cannot be negative.
    if (Z <= 25) return;
    const int partRows = PartRows();
    auto shows = [&](int g, int f) { return grassRows[static_cast<size_t>(partRows * g)].currentState == f; };
    // The first rows are placed now (the part's first row tells which field it shows), the rest later.
    auto move = [&](int g, int f, int offset, int mapPart) {
        // Beyond the last field a part stays where it last stood.
        if (f >= FieldCount()) return;
        BeginPartMove(g, f, static_cast<float>(kStretch * mapPart + 60 * offset));
        PlacePartRows(g, bladesPlacedPerFrame);
        if (AnimalNears(g)) PlacePartRows(g, std::numeric_limits<int>::max());
    };

    const int L = (Z - 3) % kStretch;
    const int k = L / kSegment;
    // Grass covers segments 0 to 5 only, hence 120 here and the tests against 5 below.
    if (L < 120) {
        const int f = 3 * (Z / kStretch) + L / 40;
        const int g = k % 3;
        if (!shows(g, f)) move(g, f, L / 60, (Z - 5) / kStretch);
    }
    int p = (k - 1) % 8;
    // In C++ -1 % 8 is -1, so the segment before the first is set to 7, the bare end of the
    // previous stretch.
    if (p == -1) p = 7;
    if (p <= 5) {
        const int f = 3 * ((Z - 20) / kStretch) + p / 2;
        const int g = p % 3;
        if (!shows(g, f)) move(g, f, p / 3, (Z - 20) / kStretch);
    }
    // The segment after k, which may open the next stretch. At Z = 143, p is 6 and n is 0, and
    // (143 + 20) / 160 = 1, so field 3 goes to part 0 at z 160.
    const int n = (p + 2) % 8;
    if (n <= 5) {
        const int f = 3 * ((Z + 20) / kStretch) + n / 2;
        const int g = n % 3;
        if (!shows(g, f)) move(g, f, n / 3, (Z + 20) / kStretch);
    }
}

void GrassManager::MoveGrassAB(int32_t grassPart, int32_t part, int32_t offset, int32_t mapPart) {
    if (part >= FieldCount() || grassPart < 0 || grassPart >= kParts) return;
    // Same move as the paced one, but placed in full before returning.
    BeginPartMove(grassPart, part, static_cast<float>(kStretch * mapPart + 60 * offset));
    PlacePartRows(grassPart, std::numeric_limits<int>::max());
}

void GrassManager::BeginPartMove(int grassPart, int field, float z) {
    PartMove& m = _partMoves[grassPart];
    // A part moved again finishes its last move first: its blades take the rolls drawn for them.
    if (m.pending) PlacePartRows(grassPart, std::numeric_limits<int>::max());
    const int partRows = PartRows();
    const int first = partRows * grassPart;
    const int last = std::min(first + partRows, static_cast<int>(grassRows.size()));
    m.pending = true;
    // A rising number, by which PlacePendingRows finds the move that has waited longest.
    m.order = ++_moveCount;
    m.field = field;
    m.z = z;
    m.nextRow = 0;
    m.nextRoll = 0;
    m.rolls.clear();
    m.bladesAtMove.clear();
    // Every roll now, in the order regrowing the rows at once would draw them.
    engine::Random& random = world().random();
    for (int i = first; i < last; ++i) {
        const int blades = grassRows[static_cast<size_t>(i)].listGrassParent->childCount();
        m.bladesAtMove.push_back(blades);
        for (int b = 0; b < blades; ++b) m.rolls.push_back(random.Range(0.0f, 1.0f));
    }
    // The texture changes for the whole part at once, while rows still waiting keep their old
    // place and their old currentState until PlacePartRows reaches them.
    SetPartTexture(first, fieldSettings[static_cast<size_t>(field)].fieldColor);
}

// Places whole rows until at least `blades` blades are done, and always one row, even for a budget
// of 0. With 211 blades a row, a budget of 500 places three rows and returns 633. Returns 0 when
// the part has no move pending.
int GrassManager::PlacePartRows(int grassPart, int blades) {
    PartMove& m = _partMoves[grassPart];
    if (!m.pending) return 0;
    const int first = PartRows() * grassPart;
    const float chanceToBonus = static_cast<float>(m.field) / 1000.0f;
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world());
    int placed = 0;
    for (bool one = true; (one || placed < blades) && m.nextRow < static_cast<int>(m.bladesAtMove.size());
         one = false, ++m.nextRow) {
        Row& row = grassRows[static_cast<size_t>(first + m.nextRow)];
        engine::Transform& t = *row.listGrassParent;
        const glm::vec3 p = t.localPosition();
        // The place is absolute, not a step from the old one; each blade's own depth sets the rows
        // apart.
        t.SetLocalPosition({p.x, p.y, m.z});
        row.currentState = m.field;
        // A blade that landed back on the row since the move came after its regrowth: it stays hidden.
        const int rolled = m.bladesAtMove[static_cast<size_t>(m.nextRow)];
        const int standing = std::min(rolled, t.childCount());
        for (int i = 0; i < standing; ++i)
            RegrowBlade(*t.GetChild(i), m.rolls[m.nextRoll + static_cast<size_t>(i)], chanceToBonus);
        // Moves on by the number of rolls drawn, not by the blades found, so the next row starts
        // at its own first roll.
        m.nextRoll += static_cast<size_t>(rolled);
        // A row without blades counts as 1, so a budget always shrinks and the loop in
        // PlacePendingRows ends.
        placed += std::max(1, rolled);
        physics.MarkMoved(t);
    }
    if (m.nextRow >= static_cast<int>(m.bladesAtMove.size())) m.pending = false;
    return placed;
}

// Tells whether a row still waiting is within reach of the followed object or the ridden animal,
// at its old place or at the one it is going to. Either would show: grass vanishing in one place
// or appearing in the other.
bool GrassManager::AnimalNears(int grassPart) const {
    const PartMove& m = _partMoves[grassPart];
    if (!m.pending) return false;
    // The ridden animal mows; the followed transform is where the field is laid around.
    const engine::Transform* near[2] = {Followed(), nullptr};
    float reach = kPlacementMargin;
    if (Player* p = player(); p && p->currentAnimal) {
        near[1] = &p->currentAnimal->transform();
        reach += p->currentAnimal->radius();
    }
    const int first = PartRows() * grassPart;
    for (const engine::Transform* n : near) {
        if (!n) continue;
        // Measured in the manager's space, like the rows. A row of depth 5 going from 0 to 60 is
        // tested at 5 and at 65, so with a reach of 3 an animal at 63 has the part finished.
        const float at = transform().InverseTransformPoint(n->position()).z;
        for (int i = m.nextRow; i < static_cast<int>(m.bladesAtMove.size()); ++i) {
            const float depth = _rowDepth[static_cast<size_t>(first + i)];
            const float from = grassRows[static_cast<size_t>(first + i)].listGrassParent->localPosition().z + depth;
            if (std::abs(from - at) < reach || std::abs(m.z + depth - at) < reach) return true;
        }
    }
    return false;
}

void GrassManager::PlacePendingRows() {
    // Parts near the animal are finished first and do not count against the frame's budget.
    for (int g = 0; g < kParts; ++g)
        if (AnimalNears(g)) PlacePartRows(g, std::numeric_limits<int>::max());
    // The rest is shared out oldest move first. The last row may overrun the budget, which then
    // goes below 0 and ends the loop.
    for (int budget = std::max(1, bladesPlacedPerFrame); budget > 0;) {
        int oldest = -1;
        for (int g = 0; g < kParts; ++g)
            if (_partMoves[g].pending && (oldest < 0 || _partMoves[g].order < _partMoves[oldest].order)) oldest = g;
        if (oldest < 0) return;
        budget -= PlacePartRows(oldest, budget);
    }
}

bool GrassManager::RowAwaitsPlacement(int rowIndex) const {
    const int partRows = PartRows();
    if (rowIndex < 0 || rowIndex >= static_cast<int>(grassRows.size()) || partRows <= 0) return false;
    const int g = rowIndex / partRows;
    if (g >= kParts) return false;
    const PartMove& m = _partMoves[g];
    // For part 1, rows 20 to 39, with nextRow at 5, row 24 is already placed and row 25 still
    // waits.
    return m.pending && rowIndex - partRows * g >= m.nextRow;
}

int GrassManager::rowsAwaitingPlacement() const {
    int rows = 0;
    for (const PartMove& m : _partMoves)
        if (m.pending) rows += static_cast<int>(m.bladesAtMove.size()) - m.nextRow;
    return rows;
}

// Changes the material shared by the row's whole part, found through the first renderer under the
// row. That renderer may be switched off by the batch, but it still holds the material. A row with
// no blade left changes nothing.
void GrassManager::SetPartTexture(int rowEntry, const std::shared_ptr<engine::render::Texture>& texture) {
    if (rowEntry < 0 || rowEntry >= static_cast<int>(grassRows.size())) return;
    auto* renderer = grassRows[static_cast<size_t>(rowEntry)]
                         .listGrassParent->gameObject()
                         .GetComponentInChildren<engine::render::MeshRenderer>(true);
    if (renderer && renderer->sharedMaterial()) renderer->sharedMaterial()->mainTexture = texture;
}

}  // namespace Tarvek
