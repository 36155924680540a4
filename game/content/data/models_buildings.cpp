/*
 * Builds the three town buildings out of kit primitives, each as four meshes whose material
 * changes when the building opens, plus one trim mesh that keeps its look. BuildBuildingModel
 * finds the world's BuildingLibrary, has Make fill the building's slot on the first request, and
 * then creates fresh objects that share those meshes and materials. The mesh array and both
 * material lists follow the order of Part, so an index means the same part in all of them.
 */
#include "game/content/data/models_buildings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/render/mesh_renderer.h"
#include "game/content/data/models.h"
#include "game/content/data/models_kit.h"

namespace Tarvek::content {
namespace {

namespace render = engine::render;
using kit::Color;
using kit::Pose;
using kit::Rgba8;
using kit::Shape;
namespace pal = kit::palette;

constexpr float kPi = 3.14159265f;

// The parts whose material changes, in the order of the material lists.
enum Part { kWalls, kRoof, kWindows, kScaffold, kChanging };
// Indexed by Part, so the two orders must agree. The names become both the child objects' names
// and a piece of the material names.
constexpr const char* kPartNames[kChanging] = {"Walls", "Roof", "Windows", "Scaffold"};

const Color kUnpainted = Rgba8(168, 166, 170);  // bare walls of a building not yet open
const Color kUnroofed = Rgba8(112, 110, 118);
const Color kBoards = Rgba8(120, 84, 52);
const Color kLitPane = Rgba8(255, 226, 120);
const Color kWood = Rgba8(186, 138, 88);
const Color kDarkWood = Rgba8(120, 80, 50);
const Color kStone = Rgba8(200, 196, 188);
const Color kDoorway = Rgba8(70, 50, 44);

// The name serves as the root object's name and as the prefix of the material names.
struct Look {
    const char* name;
    Color walls, roof;
    const char* picture;
};
// Row order is the building index and must match the choice made in Make.
const Look kLooks[kBuildingModels] = {
    {"Station", Rgba8(165, 215, 245), Rgba8(232, 70, 62), "Gear"},
    {"SpellTower", Rgba8(228, 208, 255), Rgba8(116, 74, 214), "Star"},
    {"Incubator", Rgba8(255, 190, 200), Rgba8(120, 205, 110), "Egg"},
};

// What all copies of one building share. `changing`, `locked` and `open` are each indexed by Part.
struct Made {
    std::array<std::shared_ptr<render::Mesh>, kChanging> changing;
    std::shared_ptr<render::Mesh> trim;
    std::vector<std::shared_ptr<render::Material>> locked, open;
    glm::vec3 door{0};
    glm::vec2 halfExtent{0};
};

// The world's building models, made on first use.
struct BuildingLibrary {
    // A slot stays null until its building is first asked for.
    std::array<std::shared_ptr<Made>, kBuildingModels> made;
    // One material serves the trim of all three buildings, because the trim's colours are in its
    // vertices.
    std::shared_ptr<render::Material> trim = std::make_shared<render::Material>("Building Trim");
};

std::shared_ptr<render::Material> Paint(const std::string& name, Color color, bool unlit = false) {
    auto m = std::make_shared<render::Material>(name);
    m->color = color;
    if (unlit) m->shading = render::Shading::Unlit;
    return m;
}

// A window: a pane with three planks across it, facing +z at `at` (its centre), turned by `yaw`.
void Window(Shape& s, const glm::vec3& at, glm::vec2 size, float yaw = 0) {
    // Modelled around the origin first, so that one pose turns and moves the pane and its planks
    // together.
    Shape w;
    w.Block({0, 0, 0}, {size.x, size.y, 0.12f}, pal::white, 0.1f);
    // Planks sit at -0.3, 0 and 0.3 of the height: for a 1.5 tall pane at -0.45, 0 and 0.45, each
    // 0.24 tall with gaps of 0.21. They start at z = 0.04, inside the pane's front at 0.06, so no
    // slit shows between them. Planks and pane are both white, since one material paints the whole
    // mesh.
    for (int i = -1; i <= 1; ++i)
        w.Block({0, static_cast<float>(i) * size.y * 0.3f, 0.08f}, {size.x * 1.1f, size.y * 0.16f, 0.08f}, pal::white,
                0.2f);
    s.Append(w, Pose(at, {0, yaw, 0}));
}

// A frame of poles and planks around a box of half sizes `half` standing on the ground.
void Scaffold(Shape& s, glm::vec2 half, float height) {
    // The poles stand half a unit clear of the walls: the station's half sizes 4.5 and 3.5 give x
    // = 5 and z = 4.
    const float x = half.x + 0.5f, z = half.y + 0.5f;
    for (float sx : {-x, x})
        for (float sz : {-z, z}) s.Rod({sx, height * 0.5f, sz}, 0.12f, height, kWood, {}, 6);
    // Two levels of walkway. The extra 0.3 in length carries each plank 0.15 past the poles at
    // both ends.
    for (float y : {height * 0.35f, height * 0.75f}) {
        for (float sz : {-z, z}) s.Block({0, y, sz}, {2 * x + 0.3f, 0.14f, 0.5f}, kWood, 0.2f);
        for (float sx : {-x, x}) s.Block({sx, y, 0}, {0.5f, 0.14f, 2 * z + 0.3f}, kWood, 0.2f);
    }
    // A brace across the front, and a stack of planks waiting by the door.
    const float diagonal = std::atan2(height * 0.4f, 2 * x) * 180 / kPi;
    // The brace climbs 0.4 of the height over the full width and rises towards +x. For the
    // station, 2.44 over 10 gives about 13.7 degrees.
    s.Block({0, height * 0.55f, z + 0.1f}, {2 * x * 1.05f, 0.12f, 0.12f}, kDarkWood, 0.2f, {0, 0, diagonal});
    // Planks are 0.14 thick and 0.16 apart, so they never overlap; each is turned 8 degrees more
    // than the one below, for an untidy pile.
    for (int i = 0; i < 3; ++i)
        s.Block({x - 0.8f, 0.1f + 0.16f * static_cast<float>(i), z + 1.2f}, {1.6f, 0.14f, 0.4f}, kWood, 0.2f,
                {0, static_cast<float>(i) * 8, 0});
}

// The doorway: a dark opening with a frame and a step, facing +z at z = `front`.
void Doorway(Shape& s, float front, glm::vec2 size, Color frame) {
    // The panel is centred on the wall's face and stands out 0.07. The frame reaches 0.15, which
    // makes the opening look recessed.
    s.Block({0, size.y * 0.5f, front}, {size.x, size.y, 0.14f}, kDoorway, 0.1f);
    s.Block({0, size.y + 0.15f, front + 0.05f}, {size.x + 0.6f, 0.3f, 0.2f}, frame, 0.3f);
    for (float side : {-1.0f, 1.0f})
        s.Block({side * (size.x * 0.5f + 0.15f), size.y * 0.5f, front + 0.05f}, {0.3f, size.y, 0.2f}, frame, 0.3f);
    // The step is 1.2 deep and centred 0.6 out, so it begins right at the door's plane.
    s.Block({0, 0.08f, front + 0.6f}, {size.x + 1.0f, 0.16f, 1.2f}, kStone, 0.2f);
}

Made MakeStation() {
    Made m;
    constexpr float w = 9, h = 4.6f, d = 7;
    Shape walls, roof, windows, trim, scaffold;
    walls.Block({0, h * 0.5f, 0}, {w, h, d}, pal::white, 0.05f);
    // A gable along x: a square beam turned 45 degrees, squashed after the turn.
    Shape gable;
    // Turned by 45 degrees, the 5.8 square has a diagonal of about 8.2, enough to overhang the 7
    // deep walls on both sides.
    gable.Block({0, 0, 0}, {w + 1.2f, 5.8f, 5.8f}, pal::white, 0.04f, {45, 0, 0});
    // The squash has to act after the turn, hence the separate shape and Append. Scaling the beam
    // before turning it would give a rectangular section and two unequal slopes. Here the half
    // height of about 4.1 shrinks to about 2.2 above the wall top, while the lower half is mostly
    // hidden in the walls.
    roof.Append(gable, Pose({0, h, 0}, {}, {1, 0.55f, 1}));
    walls.Block({0, h + 1.1f, d * 0.5f - 0.3f}, {w - 0.6f, 2.2f, 0.4f}, pal::white, 0.05f);  // the gable's face
    for (float x : {-3.0f, 3.0f}) Window(windows, {x, 2.6f, d * 0.5f + 0.06f}, {1.8f, 1.5f});
    // A yaw of 90 turns the window's +z to +x and -90 turns it to -x, so both face outwards. The
    // 0.06 is half the pane's thickness and rests its back on the wall.
    for (float side : {-1.0f, 1.0f}) Window(windows, {side * (w * 0.5f + 0.06f), 2.6f, 0}, {2.2f, 1.5f}, side * 90);
    Doorway(trim, d * 0.5f, {2.4f, 3.0f}, pal::white);
    // A striped awning over the door and a gear on the gable.
    for (int i = 0; i < 6; ++i)
        trim.Block({-1.75f + 0.7f * static_cast<float>(i), 3.55f, d * 0.5f + 0.55f}, {0.7f, 0.14f, 1.2f},
                   i % 2 ? pal::white : Rgba8(60, 170, 235), 0.1f, {-18, 0, 0});
    // A rod runs along Y; the 90 degrees about X lay it along z, so its round face looks to the
    // front.
    trim.Rod({0, h + 1.2f, d * 0.5f + 0.02f}, 0.75f, 0.2f, pal::gold, {90, 0, 0}, 12);
    // Eight teeth, 45 degrees apart. Each is turned by its own angle to point outwards, and starts
    // at radius 0.675, inside the 0.75 disc, so it stays attached.
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4;
        trim.Block({std::cos(a) * 0.85f, h + 1.2f + std::sin(a) * 0.85f, d * 0.5f + 0.02f}, {0.35f, 0.35f, 0.2f},
                   pal::gold, 0.2f, {0, 0, a * 180 / kPi});
    }
    trim.Rod({0, h + 1.2f, d * 0.5f + 0.1f}, 0.3f, 0.1f, Rgba8(200, 140, 20), {90, 0, 0}, 10);
    trim.Block({0, 0.15f, 0}, {w + 0.4f, 0.3f, d + 0.4f}, kStone, 0.2f);     // the plinth
    trim.Rod({3, h + 2.4f, -1.2f}, 0.45f, 2.2f, Rgba8(190, 90, 70), {}, 8);  // the chimney
    Scaffold(scaffold, {w * 0.5f, d * 0.5f}, h + 1.5f);
    // The order here must be that of Part, as in the other two buildings.
    m.changing = {walls.Build("Station Walls"), roof.Build("Station Roof"), windows.Build("Station Windows"),
                  scaffold.Build("Station Scaffold")};
    m.trim = trim.Build("Station Trim");
    m.door = {0, 0, d * 0.5f};
    // The margin of 0.8 takes in the scaffold's walkways, which reach 0.75 beyond the walls.
    m.halfExtent = {w * 0.5f + 0.8f, d * 0.5f + 0.8f};
    return m;
}

Made MakeSpellTower() {
    Made m;
    constexpr float r = 3.0f, h = 7.0f;
    Shape walls, roof, windows, trim, scaffold;
    walls.Rod({0, h * 0.5f, 0}, r, h, pal::white, {}, 14);
    walls.Block({0, 1.6f, r * 0.45f}, {3.4f, 3.2f, 2.6f}, pal::white, 0.15f);  // the porch
    // A cone's origin is its middle.
    roof.Rod({0, h + 0.15f, 0}, r + 0.8f, 0.3f, pal::white, {}, 14);
    // Half the length above the wall top puts the base at y = 7 and the tip at 12.2.
    roof.Spike({0, h + 2.6f, 0}, r + 0.8f, 5.2f, pal::white, {}, 14);
    roof.Block({0, 3.35f, r * 0.45f + 0.3f}, {3.9f, 0.35f, 3.0f}, pal::white, 0.3f, {-10, 0, 0});  // the porch's cap
    // Starting at 45 degrees keeps the windows on the diagonals, away from the front. With sine on
    // x and cosine on z, angle 0 is +z, so the same angle also serves as the yaw that faces a
    // window outwards.
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * kPi / 2 + kPi / 4;
        Window(windows, {std::sin(a) * (r + 0.02f), 5.0f, std::cos(a) * (r + 0.02f)}, {1.0f, 1.4f}, a * 180 / kPi);
    }
    Doorway(trim, r * 0.45f + 1.3f, {1.8f, 2.4f}, Rgba8(255, 210, 80));
    // A star on the spire and a moon over the door.
    trim.Ball({0, h + 5.4f, 0}, 0.7f, pal::gold);
    // Five points, 72 degrees apart. The turn about Z is negative because a positive one would
    // lean a spike towards -x, while its place moves towards +x.
    for (int i = 0; i < 5; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 5;
        trim.Spike({std::sin(a) * 0.3f, h + 5.4f + std::cos(a) * 0.3f, 0}, 0.22f, 0.7f, pal::gold,
                   {0, 0, -a * 180 / kPi}, 5);
    }
    trim.Ball({0, 3.9f, r * 0.45f + 1.35f}, {0.8f, 0.8f, 0.15f}, pal::gold);
    trim.Ball({0.25f, 4.0f, r * 0.45f + 1.4f}, {0.65f, 0.65f, 0.15f}, Rgba8(116, 74, 214));
    trim.Rod({0, 0.15f, 0}, r + 0.5f, 0.3f, kStone, {}, 14);
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 6;
        trim.Ball({std::sin(a) * (r + 0.3f), h - 0.2f, std::cos(a) * (r + 0.3f)}, 0.35f, pal::gem);
    }
    Scaffold(scaffold, {r, r}, h + 1.0f);
    m.changing = {walls.Build("SpellTower Walls"), roof.Build("SpellTower Roof"), windows.Build("SpellTower Windows"),
                  scaffold.Build("SpellTower Scaffold")};
    m.trim = trim.Build("SpellTower Trim");
    m.door = {0, 0, r * 0.45f + 1.3f};
    m.halfExtent = {r + 0.8f, r + 0.8f};
    return m;
}

Made MakeIncubator() {
    Made m;
    constexpr float r = 3.8f, h = 2.8f;
    Shape walls, roof, windows, trim, scaffold;
    walls.Rod({0, h * 0.5f, 0}, r, h, pal::white, {}, 16);
    walls.Block({0, 1.5f, r - 0.2f}, {2.8f, 3.0f, 1.6f}, pal::white, 0.25f);  // the entry
    // The dome is widest at the wall top, where its radius of 3.95 overhangs the 3.8 wall. Its top
    // is at about y = 6.03.
    roof.Ball({0, h, 0}, {2 * r + 0.3f, 2 * r * 0.85f, 2 * r + 0.3f}, pal::white);
    for (int i = 0; i < 5; ++i) {
        // Steps of 40 degrees centred on the front: windows at -80, -40, 40 and 80.
        const float a = (static_cast<float>(i) - 2) * kPi / 4.5f;
        if (i == 2) continue;  // the entry
        Window(windows, {std::sin(a) * (r + 0.02f), 1.6f, std::cos(a) * (r + 0.02f)}, {1.1f, 1.1f}, a * 180 / kPi);
    }
    Doorway(trim, r + 0.6f, {1.8f, 2.4f}, Rgba8(110, 190, 90));
    // The egg on its nest on top, the first thing seen from the road.
    const glm::vec3 egg(0, h + r * 0.85f + 0.9f, 0);
    // The ring lies 0.9 below `egg`, which is exactly the top of the dome. The shell's lowest
    // point is 0.75 below `egg`, so it rests within the nest.
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 2 * kPi / 9;
        trim.Ball(egg + glm::vec3(std::sin(a) * 1.0f, -0.9f, std::cos(a) * 1.0f), {0.9f, 0.4f, 0.6f}, kWood);
    }
    trim.Ball(egg + glm::vec3(0, 0.35f, 0), {1.7f, 2.2f, 1.7f}, pal::cream);
    // All spots have a positive z, so the pattern faces the front; each is centred close to the
    // shell's surface.
    for (const glm::vec3 spot :
         {glm::vec3(0.5f, 0.7f, 0.6f), glm::vec3(-0.6f, 0.2f, 0.5f), glm::vec3(0.1f, -0.1f, 0.8f)})
        trim.Ball(egg + spot, {0.4f, 0.35f, 0.2f}, Rgba8(120, 200, 110));
    trim.Rod({0, 0.15f, 0}, r + 0.5f, 0.3f, kStone, {}, 16);
    Scaffold(scaffold, {r, r}, h + 3.0f);
    m.changing = {walls.Build("Incubator Walls"), roof.Build("Incubator Roof"), windows.Build("Incubator Windows"),
                  scaffold.Build("Incubator Scaffold")};
    m.trim = trim.Build("Incubator Trim");
    m.door = {0, 0, r + 0.6f};
    m.halfExtent = {r + 0.8f, r + 0.8f};
    return m;
}

// `index` must already be in range, since it also picks the row of kLooks; the caller clamps it.
std::shared_ptr<Made> Make(int index) {
    Made m = index == 0 ? MakeStation() : index == 1 ? MakeSpellTower() : MakeIncubator();
    const Look& look = kLooks[index];
    // The scaffold's material is white because its wood colours are in the vertices; the other
    // three parts are white meshes that take their colour from here.
    const Color lockedColors[kChanging] = {kUnpainted, kUnroofed, kBoards, pal::white};
    const Color openColors[kChanging] = {look.walls, look.roof, kLitPane, Color(1, 1, 1, 0)};
    for (int p = 0; p < kChanging; ++p) {
        m.locked.push_back(Paint(fmt::format("{} {} (locked)", look.name, kPartNames[p]), lockedColors[p]));
        // Only the open windows are unlit, so the panes keep their warm colour whatever the light,
        // as if lit from inside.
        auto open = Paint(fmt::format("{} {} (open)", look.name, kPartNames[p]), openColors[p], p == kWindows);
        // The scaffold comes down: it stays in place but draws nothing.
        if (p == kScaffold) open->renderQueue = render::Material::kQueueTransparent;
        m.open.push_back(std::move(open));
    }
    return std::make_shared<Made>(std::move(m));
}

}  // namespace

// Out-of-range indices are clamped, as in BuildBuildingModel, so both agree on the building.
const char* BuildingPicture(int index) { return kLooks[std::clamp(index, 0, kBuildingModels - 1)].picture; }

BuildingModel BuildBuildingModel(engine::World& world, int index, engine::Transform* parent) {
    index = std::clamp(index, 0, kBuildingModels - 1);
    BuildingLibrary* lib = world.Get<BuildingLibrary>();
    if (!lib) lib = &world.Emplace<BuildingLibrary>();
    // A reference into the library, so that the assignment below fills the slot for later calls.
    auto& made = lib->made[static_cast<size_t>(index)];
    if (!made) made = Make(index);

    BuildingModel model;
    model.root = world.CreateObject(kLooks[index].name, parent);
    for (int p = 0; p < kChanging; ++p) {
        // Objects are new for each copy, while meshes and materials are shared. To open one
        // building, give its renderers other materials; editing a shared material would repaint
        // every copy in the world.
        engine::GameObject* part = world.CreateObject(kPartNames[p], &model.root->transform());
        part->AddComponent<render::MeshRenderer>(made->changing[static_cast<size_t>(p)],
                                                 made->locked[static_cast<size_t>(p)]);
    }
    // The trim's material is in neither list, so swapping locked for open leaves it alone.
    engine::GameObject* trim = world.CreateObject("Trim", &model.root->transform());
    trim->AddComponent<render::MeshRenderer>(made->trim, lib->trim);
    model.lockedMaterials = made->locked;
    model.openMaterials = made->open;
    model.door = made->door;
    model.halfExtent = made->halfExtent;
    return model;
}

}  // namespace Tarvek::content
