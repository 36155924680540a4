#pragma once
// The grass field under the player: the authored grid of blades in 60 rows and three parts, the cut
// of one blade, regrowth and bonus rolls when a row is recycled, the colour cycle of the bonus
// decorations, whether the ridden animal could mow a field, and the routine that keeps three fields
// of grass around the player as it advances.
//
// Index: the mower interface · settings · GrassManager (fields, operations, hooks, private state).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/pool.h"
#include "engine/core/routine.h"
#include "engine/render/instance_batch.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/tween/tween.h"
#include "game/fields/field_settings.h"
#include "game/framework/queries.h"
#include "game/framework/registry.h"
#include "game/framework/tk_behaviour.h"

namespace Tarvek {

struct RandomRotation {
    bool freezeRotX = false;
    bool freezeRotY = false;
    bool freezeRotZ = false;
};

struct Spacing {
    float spaceX = 0;
    float spaceY = 0;
};

struct Field {
    float fieldWidth = 0;
    float fieldHeight = 0;
};

class GrassManager final : public TKBehaviour, public FieldList, public GrassCutter {
public:
    using OnGrassCutted = engine::Event<float>;

    // One row of blades and the field it shows.
    struct Row {
        engine::Transform* listGrassParent = nullptr;
        int32_t currentState = 0;
    };

    static constexpr int kRowCount = 60;
    static constexpr int kPartRows = 20;
    static constexpr float kHiddenDepth = 10000;
    static constexpr float kBonusGrassValue = 200;
    static constexpr float kCutDuration = 0.6f;
    // Where a cut blade flies to, in the animal's frame: one and a half up, one forward.
    static inline const glm::vec3 kMouth{0, 1.5f, 1};

    // ---- fields, in their given order
    // The world's one grass manager; null while none lives.
    static GrassManager* Instance(engine::World& world) { return Registry::Of(world).Get<GrassManager>(); }
    int32_t numberObject = 0;
    RandomRotation randomRotation;
    Spacing spacing;
    Field field;
    std::vector<FieldSettings> fieldSettings;
    // Template path of one blade.
    std::string grassObject;
    std::shared_ptr<engine::render::Material> matSecondPart;
    std::shared_ptr<engine::render::Material> matThirdPartAB;
    ColorGradient gradBonus;
    // Template path of the bonus decoration (it carries BonusGrass).
    std::string bonusGrass;
    std::shared_ptr<engine::render::Material> matBonusGrass;
    OnGrassCutted onGrassCutted;
    std::vector<Row> grassRows;

    // What the advancing routine stays around; empty: the player.
    engine::Ref<engine::GameObject> follow;
    // A bonus blade was eaten: the star counter hears of it here (the player's AddAStar is called too).
    engine::Event<> onBonusGrassCutted;
    // Bits of grass thrown up where blades are cut, in their field's colour; none: no crunch.
    engine::Ref<engine::render::ParticleSystem> crunch;
    static constexpr int kCrunchParticles = 3;
    // A wide mower cuts dozens of blades in a frame; past this many the crunch is already thick.
    static constexpr int kCrunchCutsPerFrame = 6;

    // ---- authoring
    void GenerateField();
    void SuppressField();

    // ---- play
    // Eats `grass` for the animal at `animal`: the blade shrinks and flies into its mouth, then hides
    // under its row until the row regrows. Gives what the blade is worth.
    FieldSettings GrassCutted(engine::GameObject& grass, engine::Transform& animal);
    // Whether the ridden animal can mow field `fieldNumber` (0 ≤ fieldNumber < fieldSettings.size()).
    bool SimulateGrassCut(int32_t fieldNumber);
    // Cut blades of the row stand again; each blade is re-rolled a bonus with `chanceToBonus`.
    void GrassGrow(engine::Transform& parentObject, float chanceToBonus);
    void ColorRandomBonusGrass(float valueColor);
    void InitGrassRows();

    // ---- the three-field layout
    engine::Routine UpdateFieldAB();
    // Moves part `grassPart` to show field `part` at once: every row placed and regrown now.
    void MoveGrassAB(int32_t grassPart, int32_t part, int32_t offset, int32_t mapPart);
    // The advancing rules for a player at truncated z `Z`: up to three part moves. A move draws its
    // regrowth rolls at once (the random sequence is the same as MoveGrassAB's) and places its rows
    // a few a frame from its first (the nearest, riding forward), clear of the ridden animal's reach.
    void AdvanceFieldsAB(int Z);
    // Blades a move places in a frame, in whole rows (one at least): a part of 4,000 blades re-placed
    // at once costs a millisecond; a wider field takes more frames, never a longer one.
    static constexpr int kBladesPlacedPerFrame = 600;
    int bladesPlacedPerFrame = kBladesPlacedPerFrame;
    // How far beyond the ridden animal's radius a row still waiting must stay: once the animal
    // comes this near the rows' old place or their new one, the move's remaining rows are placed.
    static constexpr float kPlacementMargin = 4;
    // Whether row `rowIndex` belongs to a move that has not placed it yet.
    bool RowAwaitsPlacement(int rowIndex) const;
    int rowsAwaitingPlacement() const;

    // ---- what the player and the grazing animal ask
    GrassBite Cut(engine::GameObject& blade, engine::Transform& eater) override;
    int FieldCount() const override { return static_cast<int>(fieldSettings.size()); }
    int FieldStrength(int fieldIndex) const override;

    float baseNumberGrass() const { return _baseNumberGrass; }
    // The decorations bonus blades wear, made with the field.
    const engine::Pool& bonusDecorations() const { return _bonusDecorations; }
    float currentNumberGrass() const { return _currentNumberGrass; }
    const glm::vec3& baseScaleGrass() const { return _baseScaleGrass; }
    // Blades in the air right now.
    int flyingCount() const { return _flyingCount; }
    // Blades cut since the manager started.
    int bladesCut() const { return _bladesCut; }
    // What draws the standing blades: one batch per part and blade look (mesh and material), in
    // part order, filled when the manager starts and told of every cut, landing and regrowth (the
    // manager itself stays where it starts). A blade's own renderer draws it only while it flies.
    int partBatchCount() const { return static_cast<int>(_partBatches.size()); }
    engine::render::InstanceBatch* partBatch(int i) const;
    // The part (0 to 2) whose batch draws `blade`, or -1 when a batch does not draw it.
    int PartOf(const engine::GameObject& blade) const;
    // Whether a part's batch shows `blade` where it stands now.
    bool ShownInPart(const engine::GameObject& blade) const;

protected:
    void OnCreate() override;
    void OnAfterUpdate() override;
    void OnQuit() override;
    void OnDestroy() override;

private:
    // A blade on its way into an animal: where it goes back to, and the flight itself. A few cuts a
    // frame keep a hundred blades in the air, so they are stepped here, in one pass, by the sums a
    // transform tween of the same ease and duration would make: from where the blade is at its
    // first step into the mouth, its height shrinking to nothing, landing on the step that reaches
    // the end.
    struct Flight {
        engine::Ref<engine::GameObject> blade;
        engine::Transform* row = nullptr;
        glm::vec3 position{0};  // in the row
        bool inUse = false;
        bool started = false;  // `from` and `fromHeight` were read
        double elapsed = 0;    // game time since the cut, added frame by frame
        glm::vec3 from{0};     // in the animal
        float fromHeight = 0;  // the blade's local scale on y
    };

    // A blade drawn by a part's batch: its slot there, and its own renderer for the flight.
    struct BladeSlot {
        const engine::GameObject* blade = nullptr;  // the lookup key, compared only
        int batch = -1;
        int slot = -1;
        engine::Ref<engine::render::MeshRenderer> renderer;
    };
    struct PartBatch {
        int part = 0;
        engine::Ref<engine::render::InstanceBatch> batch;
    };
    // A part move decided but not wholly placed: its rolls, drawn when it was decided, and where its
    // rows go. Rows are placed in order; each takes the rolls of the blades it held at the move.
    struct PartMove {
        bool pending = false;
        uint64_t order = 0;  // moves still placing are served oldest first
        int field = 0;
        float z = 0;
        int nextRow = 0;  // within the part
        size_t nextRoll = 0;
        std::vector<float> rolls;
        std::vector<int> bladesAtMove;  // per row of the part
    };
    static constexpr int kParts = 3;
    int PartRows() const { return (static_cast<int>(grassRows.size()) + 1) / 3; }
    void BeginPartMove(int grassPart, int field, float z);
    // Places whole rows of part `grassPart`'s move, at least one, until `blades` blades are placed;
    // returns how many blades it placed.
    int PlacePartRows(int grassPart, int blades);
    // Each frame: a move whose rows the animal nears is placed whole, the others a few rows more.
    void PlacePendingRows();
    bool AnimalNears(int grassPart) const;
    void RegrowBlade(engine::Transform& blade, float roll, float chanceToBonus);
    PartMove _partMoves[kParts];
    uint64_t _moveCount = 0;
    std::vector<float> _rowDepth;  // each row's blades' z in it, as authored

    void DrawPartsInstanced();
    void DropPartBatches(bool restoreRenderers);
    const BladeSlot* SlotOf(const engine::GameObject& blade) const;
    // The blade's instance follows it: shown where it stands, hidden under its row or in the air.
    void SyncBlade(const engine::GameObject& blade);

    int TakeFlight();
    void Land(int slot);
    engine::Transform* Followed() const;
    void SetPartTexture(int rowEntry, const std::shared_ptr<engine::render::Texture>& texture);
    void DestroyBonusOf(engine::GameObject& blade);
    // The pool of bonus decorations, sized for the whole field.
    void MakeBonusDecorations();

    glm::vec3 _baseScaleGrass{0};
    float _baseNumberGrass = 0;
    float _currentNumberGrass = 0;
    float _bonusColorValue = 0;
    std::vector<PartBatch> _partBatches;
    std::vector<BladeSlot> _bladeSlots;
    // Open addressing over _bladeSlots by blade address: entries are a slot's index + 1, 0 is free.
    // A part move looks up thousands of blades at once, and a search of the sorted slots cost each
    // of them a dozen steps, most of them cache misses.
    std::vector<uint32_t> _slotTable;
    uint32_t _slotShift = 0;  // 64 minus the table's bits
    size_t SlotHome(const engine::GameObject* blade) const {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(blade) * 0x9E3779B97F4A7C15ull) >> _slotShift);
    }
    engine::Ref<engine::GameObject> _batchRoot;
    void StepFlights(float dt);

    std::vector<Flight> _flights;
    std::vector<int> _freeFlights;
    int _flyingCount = 0;
    int _bladesCut = 0;
    uint64_t _crunchFrame = ~uint64_t{0};
    int _crunchCuts = 0;
    void Crunch(const glm::vec3& at, int rowIndex);
    // Decorations of eaten or re-rolled bonus blades wait in a pool, under an inactive root of their
    // own, for the next bonus roll: a field holds about as many bonuses as it loses, so once warm
    // none is built.
    engine::Pool _bonusDecorations;
    engine::Ref<engine::GameObject> _spareHolder;
    engine::GameObject* TakeBonusDecoration(engine::Transform& blade);
    void SpareBonusDecoration(engine::GameObject& decoration);
};

}  // namespace Tarvek
