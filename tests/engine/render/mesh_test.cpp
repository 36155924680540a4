/*
 * Checks the shape builders and the mesh operations on plain vertex and index data; no GL context
 * is created here. One parameterised test puts each entry of a table through the same checks of
 * indices, normals, bounds and winding, and separate tests cover what is special to a single
 * shape. The Mesh tests offer bad data and read the refusal from a log sink, then edit vertices in
 * place and ask for the derived values again. The merge tests follow parts through their
 * transforms into one mesh, where index offsets and winding must still hold.
 */
#include "engine/render/mesh.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/render/shapes.h"

using namespace engine::render;

namespace {

// One row of the builder table. make is a function, so the mesh is built inside the running test
// and not while the tests are being registered.
struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    glm::vec3 size;  // expected bounds size
    bool closed;     // every face points away from the centre
};

// The parameterised tests are registered as Builders/Shapes, which keeps them apart from the plain
// tests of suite Shapes below.
class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AreWellFormedAndFaceOutward) {
    const ShapeCase& c = GetParam();
    std::shared_ptr<Mesh> mesh = c.make();
    ASSERT_TRUE(mesh);
    // Stops here on an empty mesh, for which the loops below would pass without checking anything.
    ASSERT_GT(mesh->triangleCount(), 0);
    EXPECT_EQ(mesh->indexCount() % 3, 0);
    EXPECT_EQ(mesh->subMeshCount(), 1);
    // An assertion and not an expectation: the winding loop reads vertices through these indices,
    // and a bad one would read past the array.
    for (uint32_t i : mesh->indices()) ASSERT_LT(i, static_cast<uint32_t>(mesh->vertexCount()));
    for (const Vertex& v : mesh->vertices()) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        EXPECT_TRUE(mesh->bounds().Contains(v.position));
    }
    const glm::vec3 size = mesh->bounds().size();
    EXPECT_NEAR(size.x, c.size.x, 1e-3f);
    EXPECT_NEAR(size.y, c.size.y, 1e-3f);
    EXPECT_NEAR(size.z, c.size.z, 1e-3f);

    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    const glm::vec3 centre = mesh->bounds().center;
    for (size_t i = 0; i < idx.size(); i += 3) {
        const glm::vec3 a = v[idx[i]].position, b = v[idx[i + 1]].position, d = v[idx[i + 2]].position;
        // The cross product of two edges points to the side from which the corners run
        // counter-clockwise; its length is twice the triangle's area.
        const glm::vec3 face = glm::cross(b - a, d - a);
        // A triangle without area faces nowhere, and its dot product of 0 would fail the strict
        // checks below.
        if (glm::length(face) < 1e-9f) continue;
        // The winding agrees with the vertex normals...
        EXPECT_GT(glm::dot(face, v[idx[i]].normal + v[idx[i + 1]].normal + v[idx[i + 2]].normal), 0)
            << "triangle " << i / 3;
        // ...and, for closed convex shapes, points away from the middle.
        if (c.closed) {
            // From the centre of a convex solid to the middle of any of its faces is an outward
            // direction. Flat shapes are left out because their centre lies in the surface, which
            // gives 0.
            EXPECT_GT(glm::dot(face, (a + b + d) / 3.0f - centre), 0) << "triangle " << i / 3;
        }
    }
}

// The sizes follow from the arguments: a cylinder of radius 0.5 and height 2 is 1 x 2 x 1, and the
// capsule's 1.5 is its whole height, caps included. Twelve segments, a multiple of 4, let a ring
// reach its full radius on both x and z; ten would fall short on one of them.
INSTANTIATE_TEST_SUITE_P(
    Builders, Shapes,
    ::testing::Values(ShapeCase{"Box",
                                [] {
                                    return shapes::Box({2, 1, 0.5f});
                                },
                                {2, 1, 0.5f},
                                true},
                      ShapeCase{"RoundedBox",
                                [] {
                                    return shapes::RoundedBox({1, 2, 1}, 0.2f, 3);
                                },
                                {1, 2, 1},
                                true},
                      ShapeCase{"RoundedBoxSharp",
                                [] {
                                    // With radius 0 the surface coincides with the inner box, so
                                    // there is no offset to take a normal from; the normals must
                                    // still have length 1.
                                    return shapes::RoundedBox({1, 1, 1}, 0, 2);
                                },
                                {1, 1, 1},
                                true},
                      ShapeCase{"Sphere", [] { return shapes::Sphere(0.5f, 12, 8); }, {1, 1, 1}, true},
                      ShapeCase{"Cylinder", [] { return shapes::Cylinder(0.5f, 2, 12); }, {1, 2, 1}, true},
                      ShapeCase{"Cone", [] { return shapes::Cone(0.5f, 1, 12); }, {1, 1, 1}, true},
                      ShapeCase{
                          "Capsule", [] { return shapes::Capsule(0.25f, 1.5f, 12, 3); }, {0.5f, 1.5f, 0.5f}, true},
                      ShapeCase{"Plane", [] { return shapes::Plane(4, 2, 3, 2); }, {4, 0, 2}, false},
                      ShapeCase{"Quad", [] { return shapes::Quad(1, 2); }, {1, 2, 0}, false},
                      ShapeCase{"GrassBlade", [] { return shapes::GrassBlade(); }, {0.08f, 0.5f, 0.15f}, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(Shapes, SphereIsRoundEverywhere) {
    auto mesh = shapes::Sphere(0.7f, 10, 6);
    for (const Vertex& v : mesh->vertices()) EXPECT_NEAR(glm::length(v.position), 0.7f, 1e-4f);
}

TEST(Shapes, RoundedBoxKeepsWithinRadiusOfItsCore) {
    // Every vertex lies on the inner box grown by the radius: on the flat faces or on the rounding.
    auto mesh = shapes::RoundedBox({2, 1, 1}, 0.25f, 4);
    // Half the size less the radius: 2 / 2 - 0.25 = 0.75 and 1 / 2 - 0.25 = 0.25.
    const glm::vec3 inner(0.75f, 0.25f, 0.25f);
    for (const Vertex& v : mesh->vertices()) {
        // Clamping gives the nearest point of the inner box. A vertex at (1, 0.1, 0) has its core
        // at (0.75, 0.1, 0), which is 0.25 away.
        const glm::vec3 core = glm::clamp(v.position, -inner, inner);
        EXPECT_NEAR(glm::length(v.position - core), 0.25f, 1e-4f);
    }
}

TEST(Shapes, GrassBladeTapersToAPointAndLeansForward) {
    auto mesh = shapes::GrassBlade({.width = 0.1f, .height = 1, .segments = 4, .bend = 0.5f});
    float baseWidth = 0, topY = 0, topZ = 0;
    for (const Vertex& v : mesh->vertices()) {
        // The blade is centred on x = 0, so its width at the ground is twice the largest distance
        // from there.
        if (v.position.y == 0) baseWidth = std::max(baseWidth, 2 * std::abs(v.position.x));
        // Both values are taken together, so topZ belongs to the highest vertex and not to the one
        // leaning furthest.
        if (v.position.y > topY) topY = v.position.y, topZ = v.position.z;
    }
    EXPECT_NEAR(baseWidth, 0.1f, 1e-5f);
    EXPECT_NEAR(topY, 1, 1e-5f);
    EXPECT_NEAR(topZ, 0.5f, 1e-5f);
    // One vertex at the tip, and it is where the uv reaches the top (wind sways by uv.y).
    int tips = 0;
    for (const Vertex& v : mesh->vertices())
        if (v.uv.y == 1) {
            ++tips;
            EXPECT_EQ(v.position.x, 0);
        }
    EXPECT_EQ(tips, 1);
}

TEST(Shapes, BadCountsAreRaisedToTheMinimumWithAWarning) {
    // Declared before the call, since it has to be in place when the warning is logged.
    engine::log::MemorySink sink;
    auto mesh = shapes::Cylinder(0.5f, 1, 1);
    EXPECT_TRUE(sink.Contains("shapes::Cylinder: segments 1 is below 3"));
    EXPECT_GT(mesh->triangleCount(), 0);
}

TEST(Mesh, RefusesIndicesPastTheVertices) {
    engine::log::MemorySink sink;
    Mesh mesh("broken");
    std::vector<Vertex> vertices(3);
    // Three vertices allow indices 0 to 2, so 3 is the first bad value.
    EXPECT_FALSE(mesh.SetData(vertices, {0, 1, 3}));
    EXPECT_TRUE(sink.Contains("Mesh 'broken': index 3 at position 2 is past the 3 vertices"));
    EXPECT_FALSE(mesh.SetData(vertices, {0, 1}));
    EXPECT_TRUE(sink.Contains("2 indices is not a whole number of triangles"));
    // Refused data is not stored, even in part: the mesh is as empty as before.
    EXPECT_EQ(mesh.vertexCount(), 0);
}

TEST(Mesh, RefusesSubMeshesOutsideTheIndices) {
    engine::log::MemorySink sink;
    auto box = shapes::Box();
    // Each pair is a start and a count. 12 + 27 = 39 runs past the box's 36 indices, while 12 + 24
    // = 36 below just fits.
    EXPECT_FALSE(box->SetSubMeshes({{0, 12}, {12, 27}}));
    EXPECT_TRUE(sink.Contains("sub-mesh 1"));
    EXPECT_TRUE(box->SetSubMeshes({{0, 12}, {12, 24}}));
    EXPECT_EQ(box->subMeshCount(), 2);
}

TEST(Mesh, ChangesRaiseTheVersionTheGpuFollows) {
    auto box = shapes::Box();
    const uint64_t before = box->version();
    box->mutableVertices()[0].position.x = 5;
    // The mesh can't notice a write through the array it handed out, so this call has to follow
    // the edit to raise the version.
    box->MarkModified();
    EXPECT_GT(box->version(), before);
    // Bounds are asked for separately after an edit; the moved vertex at x = 5 lies far outside
    // the old box, which ended at 0.5.
    box->RecalculateBounds();
    EXPECT_NEAR(box->bounds().max().x, 5, 1e-6f);
}

TEST(Mesh, RecalculateNormalsFollowsTheWinding) {
    auto plane = shapes::Plane();
    // All normals are first turned sideways, so the check below can pass only if they were really
    // worked out again.
    for (Vertex& v : plane->mutableVertices()) v.normal = glm::vec3(1, 0, 0);
    plane->RecalculateNormals();
    for (const Vertex& v : plane->vertices()) EXPECT_NEAR(v.normal.y, 1, 1e-5f);
}

TEST(MeshMerge, PlacesAndColoursEachPart) {
    auto body = shapes::Box({1, 1, 1});
    auto leg = shapes::Cylinder(0.1f, 0.5f, 6);
    const Color brown(0.5f, 0.3f, 0.1f, 1), black(0, 0, 0, 1);
    // The legs are 0.5 tall and centred at y = -0.75, so they reach from -0.5, the underside of
    // the body, down to -1. Their outer side is at 0.4 + 0.1 = 0.5, level with the body's.
    auto merged = Mesh::Merge({{body.get(), glm::mat4(1), brown},
                               {leg.get(), glm::translate(glm::mat4(1), {0.4f, -0.75f, 0}), black},
                               {leg.get(), glm::translate(glm::mat4(1), {-0.4f, -0.75f, 0}), black}},
                              "cow");
    EXPECT_EQ(merged->name(), "cow");
    EXPECT_EQ(merged->vertexCount(), body->vertexCount() + 2 * leg->vertexCount());
    EXPECT_EQ(merged->indexCount(), body->indexCount() + 2 * leg->indexCount());
    EXPECT_NEAR(merged->bounds().min().y, -1.0f, 1e-5f);
    EXPECT_NEAR(merged->bounds().max().x, 0.5f, 1e-5f);
    // Parts are appended in the order given: the first vertex comes from the body and the last
    // from the second leg.
    EXPECT_EQ(merged->vertices().front().color, brown);
    EXPECT_EQ(merged->vertices().back().color, black);
    // The second leg's indices point at its own vertices.
    const uint32_t secondLeg = static_cast<uint32_t>(body->vertexCount() + leg->vertexCount());
    // Each part's indices count from 0, so merging must add the number of vertices before it.
    // Without that the second leg would draw the body's corners.
    EXPECT_GE(merged->indices()[static_cast<size_t>(body->indexCount() + leg->indexCount())], secondLeg);
}

TEST(MeshMerge, MirroredAndRotatedPartsStillFaceOutward) {
    auto cone = shapes::Cone(0.5f, 1, 8);
    // Mirroring turns the winding over, so the merge has to swap the corner order of such a part
    // or its faces would look inward.
    const glm::mat4 mirror = glm::scale(glm::mat4(1), {-1, 1, 1});
    // A rotation keeps the winding, but the normals must turn with the positions.
    const glm::mat4 turned = glm::rotate(glm::mat4(1), glm::radians(90.0f), glm::vec3(0, 0, 1));
    for (const glm::mat4& m : {mirror, turned}) {
        auto merged = Mesh::Merge({{cone.get(), m, colors::white}});
        const auto& v = merged->vertices();
        const auto& idx = merged->indices();
        for (size_t i = 0; i < idx.size(); i += 3) {
            const glm::vec3 face =
                glm::cross(v[idx[i + 1]].position - v[idx[i]].position, v[idx[i + 2]].position - v[idx[i]].position);
            EXPECT_GT(glm::dot(face, v[idx[i]].normal + v[idx[i + 1]].normal + v[idx[i + 2]].normal), 0);
        }
    }
}

TEST(MeshMerge, SkipsAMissingPartWithAWarning) {
    engine::log::MemorySink sink;
    auto box = shapes::Box();
    // The null part comes first, so the box is merged only if the loop goes on after the warning.
    auto merged = Mesh::Merge({{nullptr, glm::mat4(1), colors::white}, {box.get(), glm::mat4(1), colors::white}}, "m");
    EXPECT_EQ(merged->vertexCount(), box->vertexCount());
    EXPECT_TRUE(sink.Contains("Mesh::Merge 'm': part 0 has no mesh"));
}

TEST(Bounds, TransformedByARotationHoldsTheTurnedCorners) {
    // Given as centre and extents, which are half sizes: this box runs from -1 to 1 on each axis.
    const Bounds unit{{0, 0, 0}, {1, 1, 1}};
    const glm::mat4 m =
        glm::translate(glm::mat4(1), {5, 0, 0}) * glm::rotate(glm::mat4(1), glm::radians(45.0f), glm::vec3(0, 1, 0));
    const Bounds b = unit.Transformed(m);
    EXPECT_NEAR(b.center.x, 5, 1e-5f);
    // Turned by 45 degrees, both horizontal half sizes add to the reach: cos 45 + sin 45 = 1.414,
    // the root of 2. The turn is about y, so the height stays 1.
    EXPECT_NEAR(b.extents.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(b.extents.y, 1, 1e-5f);
    EXPECT_NEAR(b.extents.z, std::sqrt(2.0f), 1e-5f);
}

}  // namespace
