// The lanes of a near list's search: every width gives the same answer to the bit, and that answer
// is the shapes' own overlap test, entry by entry, with all but the stays (touching spheres with a
// contact) flagged for their own path.
#include "engine/physics/near_lanes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics/contacts.h"

using engine::detail::LaneArrays;
using engine::detail::LaneQuery;

namespace {

constexpr uint32_t kNoContact = ~0u;
constexpr uint32_t kFlag = 1u << 31;

struct List {
    std::vector<float> x, y, z, r;
    std::vector<uint32_t> contacts;
};

struct Pass {
    std::vector<uint32_t> found;
    std::vector<float> t;
};

Pass PassOf(engine::detail::NearLanesFn lanes, const LaneQuery& q, const List& list) {
    const auto count = static_cast<uint32_t>(list.x.size());
    Pass out{std::vector<uint32_t>(count + 16, 0xdeadbeef), std::vector<float>(count, -7.0f)};
    const LaneArrays arrays{list.x.data(),        list.y.data(), list.z.data(),   list.r.data(),
                            list.contacts.data(), out.t.data(),  out.found.data()};
    out.found.resize(lanes(q, arrays, count));
    return out;
}

struct Probe {
    const char* name;
    glm::vec3 a, b;  // the core; a == b for a sphere
    float radius;
    // A blade whose surface the probe's touches exactly (in floats, every value exact), or none
    // when its radius is 0: touching is not overlapping.
    glm::vec3 tie{0};
    float tieRadius = 0;
};

LaneQuery QueryOf(const Probe& p) {
    const glm::vec3 v = p.b - p.a;
    const float length2 = glm::dot(v, v);
    return {p.a.x, p.a.y, p.a.z, v.x, v.y, v.z, length2 > 1e-12f ? 1.0f / length2 : 0.0f, p.radius};
}

// Blades around the probe, on a lattice (ties with the probe's reach among them) and at random;
// one in six no sphere, one in three with a contact; the length a multiple of four, as lists are.
List ListAround(const Probe& p, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> around(-3.0f, 3.0f);
    List list;
    const glm::vec3 middle = (p.a + p.b) * 0.5f;
    for (int i = 0; i < 403; ++i) {
        const glm::vec3 at = i % 2 ? middle + glm::vec3(around(random), around(random) * 0.3f, around(random))
                                   : middle + glm::vec3((i % 20 - 10) * 0.25f, 0.4f, (i / 20 - 10) * 0.25f);
        list.x.push_back(at.x);
        list.y.push_back(at.y);
        list.z.push_back(at.z);
        list.r.push_back(random() % 6 == 0 ? -1.0f : 0.1f);
        list.contacts.push_back(random() % 3 == 0 ? static_cast<uint32_t>(i) : kNoContact);
    }
    if (p.tieRadius > 0)
        for (int i = 0; i < 3; ++i) {
            // The tie itself, then one just inside it, one just outside.
            const float nudge = i == 0 ? 0.0f : i == 1 ? 1e-3f : -1e-3f;
            list.x.push_back(p.tie.x), list.y.push_back(p.tie.y), list.z.push_back(p.tie.z);
            list.r.push_back(p.tieRadius + nudge);
            list.contacts.push_back(i == 2 ? 5u : kNoContact);
        }
    while (list.x.size() % 4) {
        list.x.push_back(1e30f), list.y.push_back(1e30f), list.z.push_back(1e30f);
        list.r.push_back(0), list.contacts.push_back(kNoContact);
    }
    return list;
}

const Probe kProbes[] = {
    {"capsule along x", {-1, 1.25f, 0}, {1, 1.25f, 0}, 1.5f, {0, -0.375f, 0}, 0.125f},
    {"capsule at 45 degrees", {-0.7f, 1.2f, -0.7f}, {0.7f, 1.2f, 0.7f}, 1.5f},
    {"capsule upright", {0.3f, 0, 0.2f}, {0.3f, 2, 0.2f}, 0.5f},
    {"sphere", {0.5f, 0.5f, -0.25f}, {0.5f, 0.5f, -0.25f}, 1.0f, {1.75f, 0.5f, -0.25f}, 0.25f},
    {"short capsule off the lattice", {0.013f, 0.9f, 0.007f}, {0.113f, 0.9f, 0.057f}, 0.8f},
};

class NearLanesTest : public ::testing::TestWithParam<Probe> {};

TEST_P(NearLanesTest, FindsWhatTheShapesOverlapAndFlagsTheRest) {
    const Probe& p = GetParam();
    const List list = ListAround(p, 7);
    const Pass pass = PassOf(&engine::detail::NearLanes4, QueryOf(p), list);
    const engine::WorldShape body =
        p.a == p.b ? engine::WorldShape::Sphere(p.a, p.radius) : engine::WorldShape::Capsule(p.a, p.b, p.radius);
    std::vector<uint32_t> want;
    int touching = 0;
    for (uint32_t i = 0; i < list.x.size(); ++i) {
        const glm::vec3 at(list.x[i], list.y[i], list.z[i]);
        if (list.r[i] < 0) {
            want.push_back(i | kFlag);
            continue;
        }
        if (engine::ShapesOverlap(body, engine::WorldShape::Sphere(at, list.r[i]))) {
            // A stay unflagged; a sphere touching anew flagged, for its own path.
            want.push_back(list.contacts[i] != kNoContact ? i : i | kFlag);
            ++touching;
        } else if (list.contacts[i] != kNoContact) {
            want.push_back(i | kFlag);
        }
    }
    EXPECT_EQ(pass.found, want) << p.name;
    EXPECT_GT(touching, 10) << p.name << ": the probe lies among the blades";
}

// Each wider path on lists whose length is a multiple of four only, of eight, and of sixteen, so
// every narrower path takes the rest.
TEST_P(NearLanesTest, WiderLanesGiveTheBitsOfFour) {
    const Probe& p = GetParam();
    const std::pair<const char*, engine::detail::NearLanesFn> widths[] = {{"eight", engine::detail::NearLanes8()},
                                                                          {"sixteen", engine::detail::NearLanes16()}};
    int tried = 0;
    for (const auto& [name, lanes] : widths) {
        if (!lanes) continue;
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            List list = ListAround(p, seed);
            for (uint32_t more = 0; more < 4 * (seed % 4); ++more) {
                for (auto* v : {&list.x, &list.y, &list.z}) v->push_back(1e30f);
                list.r.push_back(0.0f);
                list.contacts.push_back(kNoContact);
            }
            const Pass four = PassOf(&engine::detail::NearLanes4, QueryOf(p), list);
            const Pass wide = PassOf(lanes, QueryOf(p), list);
            EXPECT_EQ(wide.found, four.found) << p.name << ", " << name << " lanes, seed " << seed;
            ASSERT_EQ(wide.t.size(), four.t.size());
            EXPECT_EQ(std::memcmp(wide.t.data(), four.t.data(), four.t.size() * sizeof(float)), 0)
                << p.name << ", " << name << " lanes, seed " << seed << ": the t along the core differs";
            ++tried;
        }
    }
    if (!tried) GTEST_SKIP() << "no wider lanes on this processor";
}

INSTANTIATE_TEST_SUITE_P(Lanes, NearLanesTest, ::testing::ValuesIn(kProbes), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

}  // namespace
