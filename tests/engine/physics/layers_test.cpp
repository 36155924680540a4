// The layer table: names both ways, masks from names, the collision matrix, and refusals.
#include "engine/physics/layers.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

using engine::LayerMask;
using engine::LayerTable;

namespace {

TEST(Layers, BuiltInNamesAndTheGamesOwn) {
    LayerTable t;
    EXPECT_EQ(t.NameToLayer("Default"), 0);
    EXPECT_EQ(t.NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(t.LayerToName(5), "UI");
    // Not found is -1 because 0 is a real layer, Default.
    EXPECT_EQ(t.NameToLayer("Grass"), -1);
    EXPECT_TRUE(t.SetName(8, "Grass"));
    EXPECT_EQ(t.NameToLayer("Grass"), 8);
    EXPECT_EQ(t.LayerToName(8), "Grass");
    // Layer 31 is in range but unnamed, while 32 and -1 are out of range; all three read as the
    // empty name, so an empty result alone does not tell them apart.
    EXPECT_EQ(t.LayerToName(31), "");
    EXPECT_EQ(t.LayerToName(32), "");
    EXPECT_EQ(t.LayerToName(-1), "");
}

TEST(Layers, MaskFromNames) {
    LayerTable t;
    t.SetName(8, "Grass");
    t.SetName(31, "Last");
    EXPECT_EQ(t.GetMask("Grass").value, 1u << 8);
    // Bits 8, 0 and 31 give 0x80000101, whatever order the names come in.
    EXPECT_EQ(t.GetMask("Grass", "Default", "Last").value, (1u << 8) | 1u | (1u << 31));
    EXPECT_EQ(t.GetMask().value, 0u);
    const LayerMask m = t.GetMask("Grass", "Water");
    EXPECT_TRUE(m.Contains(8));
    EXPECT_TRUE(m.Contains(4));
    EXPECT_FALSE(m.Contains(0));
    // A bare shift by 32 or by -1 would be undefined on a 32-bit mask, so an index out of range
    // has to answer false, even for All().
    EXPECT_FALSE(m.Contains(32));
    EXPECT_FALSE(LayerMask::All().Contains(-1));
    EXPECT_FALSE(LayerMask::DefaultRaycastLayers().Contains(2));
    EXPECT_TRUE(LayerMask::DefaultRaycastLayers().Contains(8));
}

TEST(Layers, UnknownNameInAMaskIsReportedAndAddsNothing) {
    LayerTable t;
    engine::log::MemorySink sink;
    // The known name still sets bit 0; the misspelt one does not void the mask.
    EXPECT_EQ(t.GetMask("Default", "Gras").value, 1u);
    EXPECT_TRUE(sink.Contains("no layer is named \"Gras\""));
}

TEST(Layers, BadNamesAreRefused) {
    LayerTable t;
    engine::log::MemorySink sink;
    EXPECT_FALSE(t.SetName(32, "Far"));
    EXPECT_FALSE(t.SetName(-1, "Below"));
    EXPECT_FALSE(t.SetName(9, ""));
    EXPECT_FALSE(t.SetName(9, "Water"));  // layer 4's name
    // One line for each of the four refusals above.
    EXPECT_EQ(sink.lines().size(), 4u);
    EXPECT_TRUE(sink.Contains("layer 4 has that name"));
    EXPECT_EQ(t.LayerToName(9), "");
    EXPECT_TRUE(t.SetName(4, "Water"));  // its own name again is fine
}

TEST(Layers, CollisionMatrixIsSymmetricAndCanBeRestored) {
    LayerTable t;
    EXPECT_TRUE(t.Meet(3, 9));
    t.IgnoreLayerCollision(3, 9);
    EXPECT_FALSE(t.Meet(3, 9));
    EXPECT_FALSE(t.Meet(9, 3));
    EXPECT_TRUE(t.GetIgnoreLayerCollision(9, 3));
    EXPECT_TRUE(t.Meet(3, 3));
    // Restoring with the pair swapped must undo the call made as (3, 9).
    t.IgnoreLayerCollision(9, 3, false);
    EXPECT_TRUE(t.Meet(3, 9));
    // Unnamed layers in range meet by default, but 40 is no layer and meets nothing.
    EXPECT_FALSE(t.Meet(3, 40));
}

}  // namespace
