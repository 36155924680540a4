/*
 * Builds the animals, their babies and the rider out of simple coloured primitives. AdultRig picks
 * a builder by species, and the builder returns a Rig holding where each part hangs and what it
 * looks like, with extra dressing from evolution 1 or 2. BabyRigOf borrows the head and tail of
 * the evolution 0 adult, and Seat repeats by hand the back heights that the builders produce, so
 * the two must be changed together. Everything is computed from constants on each call and no
 * state is kept. In these numbers y is up, +z points to the head, -x is the animal's left and
 * turns are in degrees.
 */
#include "game/content/data/models_species.h"

#include <algorithm>
#include <cmath>

namespace Tarvek::content::species {
namespace {

using kit::Color;
using kit::Rgba8;
using kit::Shape;
namespace pal = kit::palette;

// Each species' own colours.
namespace cow {
constexpr Color hide = Rgba8(252, 252, 250), spot = Rgba8(45, 40, 52), snout = Rgba8(255, 175, 190),
                hoof = Rgba8(95, 70, 75), horn = Rgba8(255, 238, 200);
}
namespace donkey {
constexpr Color coat = Rgba8(170, 150, 200), light = Rgba8(245, 235, 225), mane = Rgba8(95, 70, 110),
                hoof = Rgba8(80, 62, 80);
}
namespace elephant {
constexpr Color skin = Rgba8(130, 175, 240), ear = Rgba8(255, 170, 200), nail = Rgba8(240, 245, 255);
}
namespace tiger {
constexpr Color fur = Rgba8(255, 135, 20), stripe = Rgba8(45, 35, 55), white = Rgba8(255, 248, 240);
}
namespace sheep {
constexpr Color wool = Rgba8(255, 250, 238), face = Rgba8(80, 66, 96), horn = Rgba8(222, 168, 100);
}
namespace unicorn {
constexpr Color coat = Rgba8(255, 238, 250), muzzle = Rgba8(255, 200, 228), wing = Rgba8(170, 215, 255);
// The unicorn's mane and tail loops index this with 0 to 5, so its length and their limits must
// change together.
constexpr Color rainbow[6] = {Rgba8(255, 85, 95),   Rgba8(255, 165, 50), Rgba8(255, 225, 60),
                              Rgba8(100, 215, 110), Rgba8(80, 165, 255), Rgba8(175, 110, 255)};
}  // namespace unicorn
namespace dragon {
constexpr Color scales = Rgba8(60, 200, 95), belly = Rgba8(255, 225, 100), spike = Rgba8(255, 130, 40),
                wing = Rgba8(165, 85, 235), horn = Rgba8(255, 240, 205), fire = Rgba8(255, 70, 60);
}

// FlowerRing picks from these with i % 4, so a change of length needs the same change there.
constexpr Color kFlowers[4] = {Rgba8(255, 90, 120), Rgba8(255, 220, 60), Rgba8(255, 255, 255), Rgba8(190, 120, 255)};

// A leg hanging from its hip at the origin down to the ground at -length, with a hoof or paw.
Shape Leg(float length, float radius, const Color& leg, const Color& foot, float footHeight = 0.16f) {
    Shape s;
    // The limb is lengthened by one radius and raised by 0.3 radius. Taking its length end to end,
    // it reaches 0.8 radius above the hip and 0.2 radius into the foot, so neither joint shows a
    // gap when the leg swings.
    s.Pill({0, -(length - footHeight) * 0.5f + radius * 0.3f, 0}, radius, length - footHeight + radius, leg);
    // Half the foot height above -length puts the sole exactly on the ground: for length 0.85 and
    // height 0.16 the centre is at -0.77 and the sole at -0.85.
    s.Rod({0, -length + footHeight * 0.5f, 0}, radius * 1.12f, footHeight, foot);
    return s;
}

// Same hip-at-origin convention as Leg, but the foot is a flattened ball moved 0.3 radius forward
// and longer in z than in x, so the toes point towards the head.
Shape Paw(float length, float radius, const Color& leg, const Color& paw) {
    Shape s;
    s.Pill({0, -length * 0.45f, 0}, radius, length * 0.95f, leg);
    s.Ball({0, -length + radius * 0.55f, radius * 0.3f}, glm::vec3(radius * 2.3f, radius * 1.2f, radius * 2.6f), paw);
    return s;
}

// All sizes follow radius, so one number resizes the crown. Spikes stand at equal angles with
// angle 0 at +z, which puts the first one directly behind the front gem; six points give steps of
// 60 degrees. With zero points the loop is skipped and nothing is divided by zero.
void Crown(Shape& s, const glm::vec3& at, float radius, int points, const Color& gem) {
    s.Rod(at, radius, radius * 0.5f, pal::gold, {}, 12);
    for (int i = 0; i < points; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
        s.Spike(at + glm::vec3(std::sin(a) * radius * 0.85f, radius * 0.45f, std::cos(a) * radius * 0.85f),
                radius * 0.28f, radius * 0.6f, pal::gold);
    }
    s.Ball(at + glm::vec3(0, 0.05f * radius, radius * 1.0f), radius * 0.35f, gem);
}

// Unlike Crown, the flowers keep a fixed size, so radius and count together decide how tightly
// they sit.
void FlowerRing(Shape& s, const glm::vec3& at, float radius, int count) {
    for (int i = 0; i < count; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(count);
        const glm::vec3 p = at + glm::vec3(std::sin(a) * radius, 0, std::cos(a) * radius);
        // Colours repeat every four flowers. Counts of 6 and 7 close the ring without a clash,
        // while a count such as 5 would put the first colour next to itself where the ring meets.
        s.Ball(p, glm::vec3(0.16f, 0.1f, 0.16f), kFlowers[i % 4]);
        // The raised centre pokes out of the top of the petals; at the same height it would be
        // mostly buried in them.
        s.Ball(p + glm::vec3(0, 0.04f, 0), 0.07f, pal::gold);
    }
}

// A collar ring around the neck, seen from the front as a disc behind the head.
void Collar(Shape& s, const glm::vec3& at, float radius, const Color& band) {
    // The ring's axis starts upright, and 75 degrees about x lays it almost along z, leaving the
    // collar 15 degrees short of standing vertical.
    s.Rod(at, radius, 0.14f, band, {75, 0, 0}, 14);
}

// ---------------------------------------------------------------- cow

Rig Cow(int evo) {
    Rig r;
    // Body height plus hip offset must equal the leg length or the hooves float or sink: 1.25 -
    // 0.4 = 0.85, the length given to Leg below. The other adult builders keep the same balance.
    r.bodyAt = {0, 1.25f, 0};
    r.headAt = {0, 0.45f, 1.05f};
    r.tailAt = {0, 0.3f, -0.95f};
    // The index order is front left, front right, back left, back right: odd i is the right side
    // (+x) and i below 2 is the front (+z). The same formula is used by each rig here.
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.38f : -0.38f, -0.4f, i < 2 ? 0.62f : -0.62f};

    Shape& b = r.body;
    b.Block({0, 0, 0}, {1.25f, 1.05f, 1.9f}, cow::hide, 0.35f);
    // The side spots are only 0.1 thick and centred at x = 0.61, just inside the hide's side at
    // 0.625, so they show as shallow patches and not as lumps.
    b.Ball({0.61f, 0.1f, 0.3f}, {0.1f, 0.45f, 0.55f}, cow::spot);
    b.Ball({0.61f, -0.22f, -0.5f}, {0.1f, 0.32f, 0.38f}, cow::spot);
    b.Ball({-0.61f, 0.14f, -0.2f}, {0.1f, 0.5f, 0.62f}, cow::spot);
    b.Ball({-0.61f, -0.24f, 0.52f}, {0.1f, 0.3f, 0.34f}, cow::spot);
    b.Ball({0.22f, 0.52f, -0.62f}, {0.45f, 0.1f, 0.4f}, cow::spot);
    b.Ball({0, -0.5f, -0.45f}, {0.45f, 0.26f, 0.42f}, cow::snout);  // udder
    // Stages add up: a test with >= keeps these parts at evolution 2 as well, and the next block
    // only adds to them.
    if (evo >= 1) {
        b.Ball({-0.61f, -0.05f, 0.75f}, {0.1f, 0.3f, 0.3f}, cow::spot);
        b.Ball({0.61f, 0.22f, -0.15f}, {0.1f, 0.26f, 0.28f}, cow::spot);
        Collar(b, {0, 0.25f, 0.86f}, 0.5f, pal::red);
        b.Ball({0, -0.18f, 1.04f}, 0.24f, pal::gold);
        b.Rod({0, -0.04f, 1.0f}, 0.05f, 0.1f, pal::gold);
    }
    if (evo >= 2) {
        // The gold slab is wider and longer than the red one but lies lower, with its top at 0.555
        // against 0.605, so only its rim shows as a border. The red top is also what Seat's 0.6
        // rests on.
        b.Block({0, 0.53f, -0.05f}, {1.36f, 0.05f, 0.92f}, pal::gold, 0.2f);
        b.Block({0, 0.57f, -0.05f}, {1.3f, 0.07f, 0.86f}, pal::red, 0.3f);
        for (float x : {-0.67f, 0.67f}) {
            b.Block({x, 0.3f, -0.05f}, {0.05f, 0.46f, 0.86f}, pal::red, 0.2f);
            // The tassels hang at the lower corners of the side flap, which runs from z = -0.48 to
            // 0.38.
            for (float z : {-0.43f, 0.33f}) b.Ball({x, 0.05f, z}, 0.12f, pal::gold);
        }
    }

    Shape& h = r.head;
    h.Block({0, 0.05f, 0.1f}, {0.85f, 0.78f, 0.75f}, cow::hide, 0.4f);
    h.Block({0, -0.2f, 0.48f}, {0.78f, 0.42f, 0.36f}, cow::snout, 0.45f);
    for (float x : {-0.16f, 0.16f}) h.Ball({x, -0.16f, 0.66f}, {0.1f, 0.07f, 0.04f}, pal::ink);
    kit::Eyes(h, {0.22f, 0.2f, 0.45f}, 0.3f);
    for (float x : {-0.36f, 0.36f}) h.Ball({x, -0.02f, 0.46f}, {0.12f, 0.08f, 0.04f}, pal::blush);
    h.Ball({0.15f, 0.3f, 0.4f}, {0.28f, 0.22f, 0.08f}, cow::spot);
    // A negative evolution would fall through to the longest horn here, while the >= tests would
    // leave the cow undressed, so the range 0 to 2 has to hold before the call.
    const float hornLength = evo == 0 ? 0.32f : evo == 1 ? 0.45f : 0.58f;
    const Color horn = evo >= 2 ? pal::gold : cow::horn;
    for (float side : {-1.0f, 1.0f}) {
        // Multiplying both the position and the turn by side mirrors the ear. The turn lowers the
        // outer end, so the ears droop on both sides.
        h.Ball({side * 0.55f, 0.18f, 0.0f}, {0.42f, 0.14f, 0.24f}, cow::hide, {0, 0, -20 * side});
        // The pink inner ear is smaller but sits 0.06 further forward, so its front comes out at
        // about 0.135 against 0.12 for the hide and stays visible.
        h.Ball({side * 0.57f, 0.19f, 0.06f}, {0.3f, 0.06f, 0.15f}, pal::pink, {0, 0, -20 * side});
        // The horn is placed by its middle, so the middle moves out and up as the length grows;
        // this keeps the root on the skull. At evolution 1 the length is 0.45 and the middle goes
        // to x = 0.39, y = 0.63.
        h.Spike({side * (0.3f + hornLength * 0.2f), 0.45f + hornLength * 0.4f, 0.02f}, 0.08f + 0.02f * evo, hornLength,
                horn, {0, 0, -28 * side});
    }
    if (evo >= 2) FlowerRing(h, {0, 0.45f, 0.1f}, 0.3f, 7);

    // The 15 degree turn swings the lower end backwards, to about y = -0.54, z = -0.16, which is
    // where the tuft below is placed.
    r.tail.Rod({0, -0.25f, -0.08f}, 0.045f, 0.6f, cow::hide, {15, 0, 0});
    r.tail.Ball({0, -0.58f, -0.16f}, {0.16f, 0.24f, 0.16f}, cow::spot);

    r.frontLeg = Leg(0.85f, 0.17f, cow::hide, cow::hoof);
    return r;
}

// ---------------------------------------------------------------- donkey

Rig Donkey(int evo) {
    Rig r;
    r.bodyAt = {0, 1.15f, 0};
    r.headAt = {0, 0.55f, 1.0f};
    r.tailAt = {0, 0.25f, -0.88f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.32f : -0.32f, -0.35f, i < 2 ? 0.58f : -0.58f};

    Shape& b = r.body;
    b.Block({0, 0, 0}, {1.05f, 0.95f, 1.75f}, donkey::coat, 0.4f);
    b.Block({0, -0.34f, 0.05f}, {0.86f, 0.32f, 1.3f}, donkey::light, 0.45f);
    for (float z : {0.82f, 0.62f}) b.Block({0, 0.52f, z}, {0.14f, 0.24f, 0.2f}, donkey::mane, 0.3f);
    if (evo >= 1) {
        const Color blanket = evo >= 2 ? pal::purple : pal::blue;
        b.Block({0, 0.49f, -0.05f}, {1.1f, 0.07f, 0.82f}, blanket, 0.3f);
        // The gold band is a little wider, thicker and higher than the blanket. With equal sizes
        // the two surfaces would coincide and flicker.
        b.Block({0, 0.5f, -0.05f}, {1.12f, 0.075f, 0.14f}, pal::gold, 0.2f);
        for (float x : {-0.55f, 0.55f}) b.Block({x, 0.28f, -0.05f}, {0.05f, 0.42f, 0.82f}, blanket, 0.2f);
    }
    if (evo >= 2) {
        for (float x : {-0.64f, 0.64f}) {
            b.Block({x, 0.02f, -0.4f}, {0.24f, 0.42f, 0.5f}, Rgba8(170, 105, 60), 0.3f);
            // Scaling x by 1.2 keeps its sign and moves the clasp to 0.768, just past the bag's
            // outer face at 0.76.
            b.Ball({x * 1.2f, 0.08f, -0.4f}, {0.06f, 0.12f, 0.12f}, pal::gold);
        }
    }

    Shape& h = r.head;
    // A positive turn about x tips the front down, so the head and muzzle share the same 20
    // degrees to stay in line.
    h.Block({0, 0.05f, 0.1f}, {0.6f, 0.62f, 0.9f}, donkey::coat, 0.45f, {20, 0, 0});
    h.Block({0, -0.2f, 0.48f}, {0.62f, 0.45f, 0.45f}, donkey::light, 0.45f, {20, 0, 0});
    for (float x : {-0.14f, 0.14f}) h.Ball({x, -0.24f, 0.71f}, {0.1f, 0.07f, 0.04f}, pal::ink);
    kit::Eyes(h, {0.24f, 0.18f, 0.32f}, 0.28f);
    for (float side : {-1.0f, 1.0f}) {
        h.Pill({side * 0.2f, 0.62f, -0.05f}, 0.1f, 0.7f, donkey::coat, {0, 0, -12 * side});
        h.Pill({side * 0.2f, 0.62f, -0.0f}, 0.055f, 0.5f, pal::pink, {0, 0, -12 * side});
        // The dark tip has to follow the ear's lean: a 0.7 long ear centred at 0.2, 0.62 and
        // turned 12 degrees ends near 0.27, 0.96.
        h.Ball({side * 0.27f, 0.95f, -0.05f}, 0.17f, donkey::mane);
        h.Ball({side * 0.3f, -0.05f, 0.4f}, {0.1f, 0.07f, 0.04f}, pal::blush);
    }
    h.Block({0, 0.38f, -0.26f}, {0.14f, 0.3f, 0.22f}, donkey::mane, 0.3f);
    h.Block({0, 0.4f, 0.02f}, {0.16f, 0.2f, 0.2f}, donkey::mane, 0.3f);
    // This tests for equality, so the red cheek pieces disappear at evolution 2, when the gold
    // noseband and the plume take over.
    if (evo == 1)
        for (float x : {-0.33f, 0.33f}) h.Ball({x, -0.06f, 0.32f}, 0.15f, pal::red);
    if (evo >= 2) {
        h.Block({0, -0.04f, 0.34f}, {0.66f, 0.07f, 0.08f}, pal::gold, 0.2f, {20, 0, 0});
        h.Spike({0, 0.62f, 0.12f}, 0.1f, 0.45f, pal::pink, {-10, 0, 0});
        h.Ball({0, 0.87f, 0.08f}, 0.17f, Rgba8(255, 120, 200));
    }

    r.tail.Rod({0, -0.22f, -0.06f}, 0.04f, 0.55f, donkey::coat, {15, 0, 0});
    r.tail.Ball({0, -0.52f, -0.14f}, {0.15f, 0.3f, 0.15f}, donkey::mane);

    r.frontLeg = Leg(0.8f, 0.14f, donkey::coat, donkey::hoof);
    return r;
}

// ---------------------------------------------------------------- elephant

Rig Elephant(int evo) {
    Rig r;
    r.bodyAt = {0, 1.35f, 0};
    r.headAt = {0, 0.35f, 1.0f};
    r.tailAt = {0, 0.2f, -0.95f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.42f : -0.42f, -0.45f, i < 2 ? 0.55f : -0.55f};

    Shape& b = r.body;
    b.Ball({0, 0, 0}, {1.55f, 1.4f, 1.95f}, elephant::skin);
    // The body has no evolution 1 dressing of its own; that stage shows on the head and in the
    // anklets.
    if (evo >= 2) {
        b.Block({0, 0.66f, -0.1f}, {1.15f, 0.1f, 1.0f}, pal::purple, 0.4f);
        for (float x : {-0.58f, 0.58f})
            for (int i = 0; i < 5; ++i) b.Ball({x, 0.58f, -0.5f + i * 0.2f}, 0.12f, pal::gold);
    }

    Shape& h = r.head;
    h.Ball({0, 0, 0}, {1.0f, 0.95f, 0.9f}, elephant::skin);
    kit::Eyes(h, {0.25f, 0.12f, 0.36f}, 0.26f);
    for (float side : {-1.0f, 1.0f}) {
        h.Ball({side * 0.58f, 0.0f, -0.1f}, {0.12f, 0.95f, 0.85f}, elephant::skin, {0, 20 * side, 0});
        h.Ball({side * 0.6f, 0.0f, -0.04f}, {0.08f, 0.68f, 0.6f}, elephant::ear, {0, 20 * side, 0});
        // Turned by 70 degrees, the tusk points forward and slightly up. Its middle stays put, so
        // the growth from 0.38 to 0.5 extends it at both ends.
        h.Spike({side * 0.22f, -0.3f, 0.45f}, 0.07f, 0.38f + 0.06f * evo, pal::cream, {70, 0, 0});
        h.Ball({side * 0.33f, -0.06f, 0.36f}, {0.12f, 0.08f, 0.05f}, pal::blush);
    }
    // The trunk is a chain in which each piece starts at the point where the last one ended, while
    // the radius drops from 0.15 to 0.1. Move a joint in both calls or the trunk breaks apart.
    h.Limb({0, -0.1f, 0.4f}, {0, -0.45f, 0.55f}, 0.15f, elephant::skin);
    h.Limb({0, -0.45f, 0.55f}, {0, -0.72f, 0.6f}, 0.12f, elephant::skin);
    h.Limb({0, -0.72f, 0.6f}, {0, -0.8f, 0.76f}, 0.1f, elephant::skin);
    if (evo >= 1) {
        h.Ball({0, 0.22f, 0.4f}, {0.55f, 0.45f, 0.12f}, pal::red, {-15, 0, 0});
        h.Ball({0, 0.24f, 0.47f}, 0.14f, pal::gem);
        for (float x : {-0.22f, 0.22f}) h.Ball({x, 0.04f, 0.44f}, 0.08f, pal::gold);
    }
    if (evo >= 2) Crown(h, {0, 0.47f, -0.02f}, 0.22f, 6, pal::red);

    r.tail.Rod({0, -0.2f, -0.06f}, 0.04f, 0.5f, elephant::skin, {15, 0, 0});
    r.tail.Ball({0, -0.46f, -0.12f}, {0.12f, 0.2f, 0.12f}, pal::ink);

    Shape leg;
    // Centred at -0.45 with height 0.9, the leg runs from the hip to -0.9, matching 1.35 - 0.45.
    // It is a plain column, so it does not go through Leg.
    leg.Rod({0, -0.45f, 0}, 0.25f, 0.9f, elephant::skin, {}, 12);
    for (float x : {-0.11f, 0.0f, 0.11f}) leg.Ball({x, -0.84f, 0.22f}, {0.1f, 0.08f, 0.06f}, elephant::nail);
    // The radius of 0.27 is just over the leg's 0.25, which leaves a thin ring visible.
    if (evo >= 1) leg.Rod({0, -0.68f, 0}, 0.27f, 0.08f, pal::gold, {}, 12);
    r.frontLeg = leg;
    return r;
}

// ---------------------------------------------------------------- tiger

Rig Tiger(int evo) {
    Rig r;
    r.bodyAt = {0, 1.05f, 0};
    r.headAt = {0, 0.4f, 1.05f};
    r.tailAt = {0, 0.1f, -1.0f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.32f : -0.32f, -0.3f, i < 2 ? 0.62f : -0.62f};

    Shape& b = r.body;
    // The 90 degree turn lays the upright pill along z to make a long torso.
    b.Pill({0, 0, 0}, 0.56f, 2.0f, tiger::fur, {90, 0, 0});
    // The pale belly is thinner but 0.2 lower, so it reaches y = -0.62 against -0.56 for the fur
    // and emerges only underneath.
    b.Pill({0, -0.2f, 0.05f}, 0.42f, 1.5f, tiger::white, {90, 0, 0});
    const float width = evo >= 1 ? 0.16f : 0.11f;
    // Each z gives one bar over the back and one on each flank, the flank bars 0.1 further
    // forward. From evolution 1 they all widen together.
    for (float z : {-0.65f, -0.25f, 0.15f, 0.55f}) {
        b.Block({0, 0.53f, z}, {0.5f, 0.08f, width}, tiger::stripe, 0.3f);
        for (float side : {-1.0f, 1.0f})
            b.Block({side * 0.5f, 0.12f, z + 0.1f}, {0.1f, 0.42f, width}, tiger::stripe, 0.3f, {0, 0, -18 * side});
    }
    if (evo >= 1) {
        Collar(b, {0, 0.12f, 0.95f}, 0.5f, pal::blue);
        b.Ball({0, -0.28f, 1.08f}, {0.22f, 0.22f, 0.08f}, pal::gold);
    }
    if (evo >= 2)
        for (float side : {-1.0f, 1.0f}) b.Ball({side * 0.4f, 0.34f, 0.62f}, {0.48f, 0.2f, 0.5f}, pal::gold);

    Shape& h = r.head;
    h.Ball({0, 0, 0}, {0.9f, 0.8f, 0.8f}, tiger::fur);
    h.Ball({0, -0.15f, 0.32f}, {0.55f, 0.34f, 0.32f}, tiger::white);
    h.Ball({0, -0.04f, 0.47f}, {0.16f, 0.1f, 0.1f}, pal::pink);
    kit::Eyes(h, {0.2f, 0.1f, 0.33f}, 0.26f);
    for (float side : {-1.0f, 1.0f}) {
        h.Ball({side * 0.3f, -0.12f, 0.2f}, {0.32f, 0.26f, 0.22f}, tiger::white);
        h.Ball({side * 0.3f, 0.36f, -0.05f}, {0.28f, 0.28f, 0.12f}, tiger::fur);
        h.Ball({side * 0.3f, 0.36f, 0.0f}, {0.15f, 0.15f, 0.06f}, tiger::white);
        h.Block({side * 0.41f, 0.08f, 0.05f}, {0.06f, 0.08f, 0.22f}, tiger::stripe, 0.3f);
        // The side marks lean their tops towards the upright middle stripe, so the sign of the
        // turn is opposite to that of the flank stripes.
        h.Block({side * 0.12f, 0.3f, 0.3f}, {0.05f, 0.16f, 0.06f}, tiger::stripe, 0.3f, {0, 0, 20 * side});
    }
    h.Block({0, 0.33f, 0.3f}, {0.05f, 0.18f, 0.06f}, tiger::stripe, 0.3f);
    if (evo >= 2) Crown(h, {0, 0.42f, -0.02f}, 0.2f, 5, pal::red);

    Shape& t = r.tail;
    // The tail pieces share their end points like a chain and alternate fur and stripe, rising
    // from the root to y = 0.8.
    t.Limb({0, 0, 0}, {0, 0.15f, -0.45f}, 0.08f, tiger::fur);
    t.Limb({0, 0.15f, -0.45f}, {0, 0.5f, -0.7f}, 0.075f, tiger::stripe);
    t.Limb({0, 0.5f, -0.7f}, {0, 0.8f, -0.74f}, 0.075f, tiger::fur);
    t.Ball({0, 0.86f, -0.74f}, 0.18f, tiger::stripe);

    r.frontLeg = Paw(0.75f, 0.16f, tiger::fur, tiger::white);
    return r;
}

// ---------------------------------------------------------------- sheep

Rig Sheep(int evo) {
    Rig r;
    r.bodyAt = {0, 1.1f, 0};
    r.headAt = {0, 0.3f, 0.85f};
    r.tailAt = {0, 0.1f, -0.8f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.3f : -0.3f, -0.35f, i < 2 ? 0.45f : -0.45f};

    Shape& b = r.body;
    // One size drives all the wool on the body, so evolution 2 fluffs up the whole fleece; Seat
    // rises with it.
    const float puff = evo >= 2 ? 0.66f : 0.56f;
    b.Ball({0, 0, 0}, {1.25f, 1.05f, 1.55f}, sheep::wool);
    for (float z : {-0.5f, 0.0f, 0.5f})
        for (int a = -1; a <= 3; ++a) {
            const float ang = static_cast<float>(a) * 0.9f;
            b.Ball({0.52f * std::cos(ang), 0.44f * std::sin(ang), z}, puff, sheep::wool);
            b.Ball({-0.52f * std::cos(ang), 0.44f * std::sin(ang), z}, puff, sheep::wool);
        }
    b.Ball({0, 0.15f, 0.72f}, puff, sheep::wool);
    if (evo >= 2) {
        b.Ball({0, -0.2f, 0.82f}, 0.22f, pal::gold);
        Collar(b, {0, 0.05f, 0.7f}, 0.4f, pal::red);
    }

    Shape& h = r.head;
    h.Ball({0, 0, 0.1f}, {0.62f, 0.72f, 0.7f}, sheep::face);
    kit::Eyes(h, {0.17f, 0.08f, 0.38f}, 0.26f);
    h.Ball({0, -0.22f, 0.44f}, {0.14f, 0.07f, 0.05f}, pal::pink);
    for (float side : {-1.0f, 1.0f}) {
        // At 80 degrees the ear lies almost flat, with its outer end hanging slightly below its
        // root.
        h.Pill({side * 0.38f, 0.1f, 0.02f}, 0.08f, 0.38f, sheep::face, {0, 0, 80 * side});
        h.Ball({side * 0.27f, -0.08f, 0.36f}, {0.1f, 0.07f, 0.04f}, pal::blush);
    }
    for (const glm::vec3& p : {glm::vec3(0, 0.38f, 0.05f), glm::vec3(0.15f, 0.33f, 0.0f),
                               glm::vec3(-0.15f, 0.33f, 0.0f), glm::vec3(0, 0.3f, -0.15f)})
        h.Ball(p, 0.3f, sheep::wool);
    if (evo >= 1) {
        const Color horn = evo >= 2 ? pal::gold : sheep::horn;
        // Each row is x, y, z and ball size. Going down the rows the balls shrink from 0.22 to
        // 0.13 while they drop and come forward, which draws the curl; x is multiplied by side to
        // mirror it.
        const float curl[4][4] = {{0.3f, 0.24f, -0.06f, 0.22f},
                                  {0.42f, 0.16f, 0.0f, 0.2f},
                                  {0.45f, 0.03f, 0.09f, 0.17f},
                                  {0.37f, -0.05f, 0.15f, 0.13f}};
        for (float side : {-1.0f, 1.0f})
            for (const auto& c : curl) h.Ball({side * c[0], c[1], c[2]}, c[3], horn);
        // The bow is worn at evolution 1 only, because the flower ring takes the same place at
        // evolution 2.
        if (evo == 1) {
            for (float x : {-0.1f, 0.1f}) h.Ball({x, 0.5f, 0.08f}, {0.17f, 0.12f, 0.08f}, Rgba8(255, 110, 170));
            h.Ball({0, 0.5f, 0.1f}, 0.08f, Rgba8(255, 80, 150));
        }
    }
    if (evo >= 2) FlowerRing(h, {0, 0.45f, 0.02f}, 0.24f, 6);

    r.tail.Ball({0, 0, -0.08f}, 0.32f, sheep::wool);
    r.frontLeg = Leg(0.75f, 0.11f, sheep::face, pal::ink, 0.12f);
    return r;
}

// ---------------------------------------------------------------- unicorn

Rig Unicorn(int evo) {
    Rig r;
    r.bodyAt = {0, 1.2f, 0};
    r.headAt = {0, 0.62f, 1.0f};
    r.tailAt = {0, 0.25f, -0.9f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.3f : -0.3f, -0.35f, i < 2 ? 0.6f : -0.6f};

    Shape& b = r.body;
    b.Block({0, 0, 0}, {1.0f, 0.95f, 1.8f}, unicorn::coat, 0.45f);
    if (evo >= 1) {
        // Offsets and sizes of the wing both scale with span, so a larger wing grows outwards from
        // the shoulder. At span 0.6 the right wing is centred at x = 0.68, y = 0.56, and at span 1
        // at x = 0.8, y = 0.7.
        const float span = evo >= 2 ? 1.0f : 0.6f;
        for (float side : {-1.0f, 1.0f}) {
            const glm::vec3 root{side * 0.5f, 0.35f, 0.05f};
            b.Ball(root + glm::vec3(side * span * 0.3f, span * 0.35f, -0.05f), {0.08f, span * 0.65f, span * 0.8f},
                   unicorn::wing, {0, 0, -40 * side});
            // The inner patch covers less of the wing but is 0.09 thick against 0.08, so it shows
            // on both faces.
            b.Ball(root + glm::vec3(side * span * 0.22f, span * 0.22f, -0.02f), {0.09f, span * 0.45f, span * 0.6f},
                   evo >= 2 ? Rgba8(255, 190, 230) : pal::white, {0, 0, -40 * side});
        }
    }

    Shape& h = r.head;
    h.Block({0, 0.05f, 0.1f}, {0.56f, 0.6f, 0.85f}, unicorn::coat, 0.45f, {20, 0, 0});
    h.Block({0, -0.18f, 0.45f}, {0.58f, 0.42f, 0.42f}, unicorn::muzzle, 0.45f, {20, 0, 0});
    for (float x : {-0.13f, 0.13f}) h.Ball({x, -0.22f, 0.67f}, {0.09f, 0.06f, 0.04f}, Rgba8(200, 110, 150));
    kit::Eyes(h, {0.24f, 0.16f, 0.3f}, 0.29f);
    for (float side : {-1.0f, 1.0f}) {
        h.Spike({side * 0.17f, 0.44f, -0.06f}, 0.09f, 0.26f, unicorn::coat, {0, 0, -10 * side});
        h.Ball({side * 0.28f, -0.06f, 0.36f}, {0.1f, 0.07f, 0.04f}, pal::blush);
    }
    const float hornLength = evo == 0 ? 0.55f : evo == 1 ? 0.72f : 0.85f;
    // The middle moves by 0.45 of the length up and 0.2 forward, close to half the length along a
    // 25 degree lean, so the root holds still as the horn grows.
    h.Spike({0, 0.42f + hornLength * 0.45f, 0.2f + hornLength * 0.2f}, 0.09f + 0.015f * evo, hornLength, pal::gold,
            {25, 0, 0});
    if (evo >= 1)
        for (float t : {0.25f, 0.5f})
            h.Rod({0, 0.42f + hornLength * t * 0.9f, 0.2f + hornLength * t * 0.42f}, 0.1f * (1.1f - t), 0.04f,
                  pal::white, {25, 0, 0});
    // The mane takes one colour per ball, each 0.12 lower, 0.05 further back and slightly smaller,
    // so neighbours overlap into a continuous crest.
    for (int i = 0; i < 6; ++i)
        h.Ball({0, 0.36f - i * 0.12f, -0.3f - i * 0.05f}, 0.28f - i * 0.01f, unicorn::rainbow[i]);
    h.Ball({0, 0.38f, 0.1f}, 0.2f, unicorn::rainbow[5]);
    if (evo >= 2) {
        h.Rod({0, 0.33f, 0.05f}, 0.3f, 0.06f, pal::gold, {20, 0, 0}, 12);
        h.Ball({0, 0.35f, 0.34f}, 0.14f, pal::gem);
    }

    for (int i = 0; i < 6; ++i)
        r.tail.Ball({0, -0.08f - i * 0.11f, -0.08f - i * 0.06f}, 0.27f - i * 0.02f, unicorn::rainbow[i]);

    r.frontLeg = Leg(0.85f, 0.13f, unicorn::coat, pal::gold, 0.14f);
    return r;
}

// ---------------------------------------------------------------- dragon

Rig Dragon(int evo) {
    Rig r;
    r.bodyAt = {0, 1.05f, 0};
    r.headAt = {0, 0.5f, 0.95f};
    r.tailAt = {0, -0.05f, -0.85f};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.36f : -0.36f, -0.3f, i < 2 ? 0.5f : -0.5f};

    Shape& b = r.body;
    b.Ball({0, 0, 0}, {1.25f, 1.1f, 1.8f}, dragon::scales);
    b.Ball({0, -0.18f, 0.12f}, {0.92f, 0.85f, 1.35f}, dragon::belly);
    // The colour chosen here is shared by the spikes on back, head and tail and by the wing tips,
    // so they turn gold together.
    const Color spike = evo >= 2 ? pal::gold : dragon::spike;
    // No spike stands between z = 0.62 and -0.55, which keeps the rider's place at z = -0.1 clear.
    for (float z : {0.62f, -0.55f, -0.8f}) b.Spike({0, 0.52f, z}, 0.11f, 0.32f + 0.05f * evo, spike, {-20, 0, 0});
    if (evo >= 1)
        for (float side : {-1.0f, 1.0f})
            b.Spike({side * 0.3f, 0.46f, -0.65f}, 0.08f, 0.24f, spike, {-20, 0, -25 * side});
    const float span = evo == 0 ? 1.0f : evo == 1 ? 1.3f : 1.5f;
    for (float side : {-1.0f, 1.0f}) {
        const glm::vec3 root{side * 0.45f, 0.35f, 0.05f};
        // Root and tip place the whole wing: the bone joins them, both membranes hang from their
        // midpoint and a ball caps the tip. At span 1.3 the right tip is at x = 1.165, y = 1.13.
        const glm::vec3 tip = root + glm::vec3(side * 0.55f * span, 0.6f * span, -0.05f);
        b.Limb(root, tip, 0.05f, dragon::scales);
        const Color membrane = evo >= 2 ? dragon::fire : dragon::wing;
        b.Ball((root + tip) * 0.5f + glm::vec3(0, -0.05f, -0.3f * span), {0.07f, 0.8f * span, 0.95f * span}, membrane,
               {0, 0, -45 * side});
        // A smaller second membrane lies further back and a little inward, lightened by a quarter
        // towards white so that it stands apart from the first.
        b.Ball((root + tip) * 0.5f + glm::vec3(-side * 0.1f, -0.22f, -0.5f * span), {0.06f, 0.5f * span, 0.7f * span},
               kit::Color(glm::mix(membrane, pal::white, 0.25f)), {0, 0, -30 * side});
        b.Ball(tip, 0.12f, spike);
    }
    if (evo >= 2) b.Ball({0, -0.02f, 0.8f}, {0.72f, 0.56f, 0.28f}, pal::gold);

    Shape& h = r.head;
    h.Ball({0, 0.05f, 0.05f}, {0.85f, 0.75f, 0.8f}, dragon::scales);
    h.Ball({0, -0.12f, 0.42f}, {0.6f, 0.42f, 0.55f}, dragon::scales);
    h.Ball({0, -0.22f, 0.5f}, {0.46f, 0.2f, 0.4f}, dragon::belly);
    for (float x : {-0.12f, 0.12f}) h.Ball({x, -0.02f, 0.68f}, {0.08f, 0.06f, 0.04f}, pal::ink);
    kit::Eyes(h, {0.24f, 0.2f, 0.32f}, 0.3f);
    for (float side : {-1.0f, 1.0f}) {
        h.Spike({side * 0.22f, 0.45f, -0.14f}, 0.08f, 0.36f + 0.06f * evo, dragon::horn, {-35, 0, -12 * side});
        h.Ball({side * 0.3f, -0.04f, 0.36f}, {0.1f, 0.07f, 0.04f}, pal::blush);
    }
    h.Spike({0, 0.42f, -0.05f}, 0.07f, 0.2f, spike, {-30, 0, 0});
    h.Spike({0, 0.3f, -0.3f}, 0.07f, 0.2f, spike, {-50, 0, 0});
    if (evo >= 1) h.Ball({0, 0.28f, 0.38f}, 0.13f, pal::red);
    if (evo >= 2) Crown(h, {0, 0.45f, 0.06f}, 0.2f, 5, pal::gem);

    Shape& t = r.tail;
    t.Limb({0, 0, 0}, {0, -0.25f, -0.6f}, 0.2f, dragon::scales);
    t.Limb({0, -0.25f, -0.6f}, {0, -0.35f, -1.1f}, 0.12f, dragon::scales);
    // Turned by -90 degrees the spike points straight back, and it is centred behind the end of
    // the last tail piece at z = -1.1.
    t.Spike({0, -0.37f, -1.28f}, 0.2f, 0.32f, spike, {-90, 0, 0});
    t.Spike({0, -0.05f, -0.5f}, 0.07f, 0.2f, spike, {-30, 0, 0});

    Shape leg = Paw(0.75f, 0.19f, dragon::scales, dragon::scales);
    // The claws are turned by 90 degrees to point forward and sit at the front of the paw.
    for (float x : {-0.1f, 0.0f, 0.1f}) leg.Spike({x, -0.7f, 0.26f}, 0.04f, 0.12f, dragon::horn, {90, 0, 0});
    r.frontLeg = leg;
    return r;
}

}  // namespace

float StageScale(int evolution) {
    static const float scales[] = {1.0f, 1.15f, 1.3f};
    // The clamp keeps the index inside the table: -1 gives 1.0 and 7 gives 1.3. Its upper limit of
    // 2 must follow the table's length.
    return scales[std::clamp(evolution, 0, 2)];
}

Rig AdultRig(AnimalType type, int evolution) {
    // There is no default label, so a compiler that checks enum switches can point out a species
    // with no case. A value outside the enum drops to the cow after the switch.
    switch (type) {
        case AnimalType::COW: return Cow(evolution);
        case AnimalType::DONKEY: return Donkey(evolution);
        case AnimalType::ELEPHANT: return Elephant(evolution);
        case AnimalType::TIGER: return Tiger(evolution);
        case AnimalType::SHEEP: return Sheep(evolution);
        case AnimalType::UNICORN: return Unicorn(evolution);
        case AnimalType::DRAGON: return Dragon(evolution);
    }
    return Cow(evolution);
}

// Each height is the top of the back, or of whatever covers it, as drawn by the builder. After
// changing a body, blanket or puff size, adjust the matching number here or the rider floats or
// sinks in.
glm::vec3 Seat(AnimalType type, int evolution) {
    switch (type) {
        // The bare back tops out at 0.525 and the red cloth at 0.605.
        case AnimalType::COW: return {0, evolution >= 2 ? 0.6f : 0.52f, -0.05f};
        // The blanket appears at evolution 1, so the step comes there: the back ends at 0.475 and
        // the blanket at 0.525.
        case AnimalType::DONKEY: return {0, evolution >= 1 ? 0.53f : 0.47f, -0.05f};
        case AnimalType::ELEPHANT: return {0, evolution >= 2 ? 0.74f : 0.66f, -0.1f};
        case AnimalType::TIGER: return {0, 0.54f, -0.1f};
        // The highest wool reaches about 0.71, or 0.76 with the larger puffs, so the rider sits
        // slightly sunk into the fleece.
        case AnimalType::SHEEP: return {0, evolution >= 2 ? 0.72f : 0.64f, -0.05f};
        case AnimalType::UNICORN: return {0, 0.47f, -0.1f};
        case AnimalType::DRAGON: return {0, 0.5f, -0.1f};
    }
    return {0, 0.5f, 0};
}

Color MainColor(AnimalType type) {
    switch (type) {
        case AnimalType::COW: return cow::hide;
        case AnimalType::DONKEY: return donkey::coat;
        case AnimalType::ELEPHANT: return elephant::skin;
        case AnimalType::TIGER: return tiger::fur;
        case AnimalType::SHEEP: return sheep::wool;
        case AnimalType::UNICORN: return unicorn::coat;
        case AnimalType::DRAGON: return dragon::scales;
    }
    return pal::white;
}

// A baby has two shapes only, a body with head and tail merged in and one leg shape. Its hips are
// given from the root at 0.55, equal to the leg length used for each species, so the feet meet the
// ground wherever the body moves.
BabyRig BabyRigOf(AnimalType type) {
    BabyRig r;
    r.bodyAt = {0, 0.9f, 0};
    for (int i = 0; i < 4; ++i) r.legAt[i] = {i % 2 ? 0.26f : -0.26f, 0.55f, i < 2 ? 0.3f : -0.3f};
    // Evolution 0 gives the head without crowns, flowers or longer horns. Only the head and tail
    // of this rig are used.
    const Rig adult = AdultRig(type, 0);
    const Color main = MainColor(type);
    Shape& b = r.body;
    // A round body and the grown-up's head, a size too big for it: that is what reads as a baby.
    switch (type) {
        case AnimalType::SHEEP:
            b.Ball({0, 0, 0}, {0.9f, 0.9f, 1.05f}, sheep::wool);
            for (const glm::vec3& p : {glm::vec3(0.3f, 0.2f, 0.2f), glm::vec3(-0.3f, 0.2f, 0.2f),
                                       glm::vec3(0.3f, 0.2f, -0.25f), glm::vec3(-0.3f, 0.2f, -0.25f),
                                       glm::vec3(0, 0.38f, 0), glm::vec3(0.36f, -0.1f, 0), glm::vec3(-0.36f, -0.1f, 0)})
                b.Ball(p, 0.48f, sheep::wool);
            break;
        case AnimalType::TIGER:
            b.Ball({0, 0, 0}, {0.92f, 0.95f, 1.15f}, main);
            b.Ball({0, -0.15f, 0.08f}, {0.7f, 0.65f, 0.9f}, tiger::white);
            for (float z : {-0.3f, 0.05f, 0.38f}) b.Block({0, 0.45f, z}, {0.4f, 0.08f, 0.1f}, tiger::stripe, 0.3f);
            break;
        case AnimalType::COW:
            b.Ball({0, 0, 0}, {0.95f, 0.95f, 1.15f}, main);
            b.Ball({0.4f, 0.1f, -0.1f}, {0.14f, 0.36f, 0.42f}, cow::spot);
            b.Ball({-0.38f, 0.18f, 0.2f}, {0.14f, 0.3f, 0.34f}, cow::spot);
            b.Ball({0.1f, 0.45f, -0.3f}, {0.34f, 0.1f, 0.3f}, cow::spot);
            break;
        case AnimalType::DRAGON:
            b.Ball({0, 0, 0}, {0.92f, 0.92f, 1.15f}, main);
            b.Ball({0, -0.15f, 0.1f}, {0.66f, 0.62f, 0.86f}, dragon::belly);
            for (float side : {-1.0f, 1.0f})
                b.Ball({side * 0.5f, 0.32f, -0.05f}, {0.06f, 0.45f, 0.5f}, dragon::wing, {0, 0, -40 * side});
            b.Spike({0, 0.45f, -0.3f}, 0.08f, 0.22f, dragon::spike, {-20, 0, 0});
            break;
        case AnimalType::UNICORN: b.Ball({0, 0, 0}, {0.9f, 0.92f, 1.15f}, main); break;
        // The donkey and the elephant end up here and differ in colour alone.
        default: b.Ball({0, 0, 0}, {0.95f, 0.95f, 1.15f}, main); break;
    }
    // The adult parts are shrunk to 0.74 and 0.7 and placed at the baby's own neck and rump, not
    // at the adult's headAt and tailAt.
    b.Append(adult.head, kit::Pose({0, 0.45f, 0.58f}, {}, glm::vec3(0.74f)));
    b.Append(adult.tail, kit::Pose({0, 0.1f, -0.55f}, {}, glm::vec3(0.7f)));
    switch (type) {
        case AnimalType::ELEPHANT: r.leg = Leg(0.55f, 0.17f, elephant::skin, elephant::skin, 0.1f); break;
        case AnimalType::TIGER: r.leg = Paw(0.55f, 0.13f, tiger::fur, tiger::white); break;
        case AnimalType::DRAGON: r.leg = Paw(0.55f, 0.14f, dragon::scales, dragon::scales); break;
        case AnimalType::SHEEP: r.leg = Leg(0.55f, 0.1f, sheep::face, pal::ink, 0.1f); break;
        case AnimalType::UNICORN: r.leg = Leg(0.55f, 0.12f, unicorn::coat, pal::gold, 0.1f); break;
        case AnimalType::DONKEY: r.leg = Leg(0.55f, 0.12f, donkey::coat, donkey::hoof, 0.1f); break;
        // This is the cow's leg, and also the fallback for a value outside the enum, in line with
        // AdultRig.
        default: r.leg = Leg(0.55f, 0.13f, cow::hide, cow::hoof, 0.1f); break;
    }
    return r;
}

// The origin is the point that rests on the seat: the hips lie just above it and the shoes hang
// down to about y = -0.4, beside the animal's flanks.
Shape RiderShape() {
    constexpr Color skin = Rgba8(255, 205, 165), shirt = Rgba8(240, 70, 70), overalls = Rgba8(50, 110, 230),
                    straw = Rgba8(250, 205, 80), hair = Rgba8(125, 72, 40), shoe = Rgba8(120, 70, 45);
    Shape s;
    s.Ball({0, 0.13f, 0}, {0.44f, 0.34f, 0.38f}, overalls);
    s.Pill({0, 0.38f, 0}, 0.19f, 0.5f, shirt);
    s.Block({0, 0.3f, 0.15f}, {0.26f, 0.22f, 0.06f}, overalls, 0.3f);
    for (float side : {-1.0f, 1.0f}) {
        // Thigh and shin meet at the knee, x = 0.34, and both calls must use the same point. The
        // thigh goes mostly sideways so that the legs straddle the back.
        s.Limb({side * 0.1f, 0.08f, 0.05f}, {side * 0.34f, 0.02f, 0.12f}, 0.09f, overalls);
        s.Limb({side * 0.34f, 0.02f, 0.12f}, {side * 0.38f, -0.3f, 0.1f}, 0.085f, overalls);
        s.Ball({side * 0.38f, -0.36f, 0.16f}, {0.17f, 0.13f, 0.26f}, shoe);
        // The arms reach forward to z = 0.3, with the hands just beyond, as if holding on.
        s.Limb({side * 0.19f, 0.52f, 0.02f}, {side * 0.22f, 0.34f, 0.3f}, 0.07f, shirt);
        s.Ball({side * 0.22f, 0.33f, 0.34f}, 0.13f, skin);
        s.Ball({side * 0.17f, 0.8f, 0.2f}, {0.1f, 0.06f, 0.04f}, pal::blush);
    }
    s.Ball({0, 0.86f, 0.02f}, {0.5f, 0.48f, 0.46f}, skin);
    kit::Eyes(s, {0.11f, 0.9f, 0.19f}, 0.17f);
    s.Ball({0, 0.82f, 0.25f}, 0.08f, Rgba8(245, 175, 140));
    s.Ball({0, 0.73f, 0.22f}, {0.12f, 0.06f, 0.05f}, Rgba8(215, 65, 80));
    s.Ball({0, 1.0f, -0.06f}, {0.48f, 0.2f, 0.42f}, hair);
    s.Rod({0, 1.05f, 0}, 0.38f, 0.04f, straw, {}, 14);
    s.Ball({0, 1.14f, 0}, {0.4f, 0.3f, 0.4f}, straw);
    // The hat band's radius of 0.205 barely exceeds the 0.2 half-width of the straw crown, so it
    // shows as a thin ribbon above the brim.
    s.Rod({0, 1.1f, 0}, 0.205f, 0.07f, shirt, {}, 12);
    return s;
}

}  // namespace Tarvek::content::species
