/*
 * Checks how a list of draw items is turned into instanced batches, one for each mesh kind
 * present, with the shadow casters at the front. Build fills the batches and the instance array
 * together, and a batch refers to its part of that array by first index and count. The tests
 * compare the grouping, the number of draw calls, the reuse of storage between builds and the
 * split between casters and the rest. An item's x value doubles as a tag in the red channel, so an
 * instance can be traced back to its item.
 */
#include "platform/render/DrawBatches.h"

#include "platform/render/RenderFrame.h"

#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
namespace {

// Writes x into both the translation and the red channel. Callers give distinct x values, which
// makes the tag unique within a list.
DrawItem Item(MeshKind kind, float x, bool castsShadow = true) {
    DrawItem item;
    item.mesh = kind;
    item.world = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
    item.color = glm::vec4(x, 0.0f, 0.0f, 1.0f);
    item.castsShadow = castsShadow;
    return item;
}

// A field like the game's: many small crops and a handful of every other kind.
std::vector<DrawItem> Field(int count) {
    const MeshKind kinds[] = {MeshKind::Cylinder, MeshKind::Box,   MeshKind::Sphere, MeshKind::Cone,
                              MeshKind::Capsule,  MeshKind::Torus, MeshKind::Plane};
    std::vector<DrawItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The kind repeats every 7 items and the non-caster every 5. As 5 and 7 share no factor, a
        // kind gets both casters and non-casters once the list is long enough.
        items.push_back(Item(kinds[i % 7], static_cast<float>(i), i % 5 != 0));
    }
    return items;
}

TEST(BatchBuilder, GroupsByMeshWithShadowCastersFirst) {
    const std::vector<DrawItem> items{Item(MeshKind::Sphere, 1, false), Item(MeshKind::Box, 2),
                                      Item(MeshKind::Sphere, 3), Item(MeshKind::Box, 4, false),
                                      Item(MeshKind::Sphere, 5)};
    BatchBuilder builder;
    builder.Build(items);

    // Fatal, because the next two lines index both batches.
    ASSERT_EQ(builder.Batches().size(), 2u);
    const DrawBatch box = builder.Batches()[0];
    const DrawBatch sphere = builder.Batches()[1];
    // Box comes first although a sphere leads the input, so batch order does not follow first
    // appearance.
    EXPECT_EQ(box.mesh, MeshKind::Box);
    EXPECT_EQ(box.firstInstance, 0u);
    EXPECT_EQ(box.instanceCount, 2u);
    EXPECT_EQ(box.shadowCasterCount, 1u);
    EXPECT_EQ(sphere.mesh, MeshKind::Sphere);
    // The sphere batch starts right after the two boxes. A shadow pass can draw its first two
    // instances and the main pass all three from the same range.
    EXPECT_EQ(sphere.firstInstance, 2u);
    EXPECT_EQ(sphere.instanceCount, 3u);
    EXPECT_EQ(sphere.shadowCasterCount, 2u);
    EXPECT_EQ(builder.ShadowCasterCount(), 3u);

    // Instances keep their item order inside each group; colour.r carries the item's tag.
    std::vector<float> order;
    for (const InstanceData& instance : builder.Instances()) {
        order.push_back(instance.color.r);
    }
    EXPECT_EQ(order, (std::vector<float>{2, 4, 3, 5, 1}));
    // Instance 2 is the first sphere caster, tagged 3. Column 3 of the matrix holds the
    // translation, so this shows the transform moved along with the colour.
    EXPECT_EQ(builder.Instances()[2].world[3].x, 3.0f);
}

// One frame and the calls expected for it. The shadow and main counts depend on the kinds present,
// not on the number of items.
struct DrawCallCase {
    std::string name;
    int items;
    bool particles;
    int expectedShadow;
    int expectedMain;
};

// Keeps the case name, not a byte dump, in the test listing.
void PrintTo(const DrawCallCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchDrawCalls : public testing::TestWithParam<DrawCallCase> {};

TEST_P(BatchDrawCalls, CountOneCallPerKindAndPass) {
    const DrawCallCase& c = GetParam();
    RenderFrame frame;
    frame.items = Field(c.items);
    if (c.particles) {
        // Forty particles must still cost a single call.
        frame.particles.resize(40);
    }
    BatchBuilder builder;
    builder.Build(frame);
    const DrawCallCounts calls = builder.DrawCalls();
    EXPECT_EQ(calls.shadowPass, c.expectedShadow);
    EXPECT_EQ(calls.mainPass, c.expectedMain);
    EXPECT_EQ(calls.particles, c.particles ? 1 : 0);
    // The sky is drawn even when the frame has no items.
    EXPECT_EQ(calls.sky, 1);
    // A budget that holds however many objects there are: the largest case expects 7 shadow, 7
    // main, 1 particle and 1 sky call, 16 together.
    EXPECT_LE(calls.Total(), 40);
    std::size_t total = 0;
    for (const DrawBatch& batch : builder.Batches()) {
        total += batch.instanceCount;
    }
    // The batch sizes must add up to the item count, so no item is lost or drawn twice.
    EXPECT_EQ(total, static_cast<std::size_t>(c.items));
}

INSTANTIATE_TEST_SUITE_P(Render, BatchDrawCalls,
                         testing::Values(DrawCallCase{"Empty", 0, false, 0, 0},
                                         // Items 0 and 5, the only cylinder and torus, cast no shadow.
                                         DrawCallCase{"OneOfEach", 7, true, 5, 7},
                                         DrawCallCase{"FiveHundredObjects", 500, true, 7, 7}),
                         [](const testing::TestParamInfo<DrawCallCase>& caseInfo) {
                             return caseInfo.param.name;
                         });

TEST(BatchBuilder, ReusesItsStorageAcrossFrames) {
    BatchBuilder builder;
    // The largest list is built first so that the storage has reached its full size before its
    // address is noted.
    const std::vector<DrawItem> big = Field(500);
    builder.Build(big);
    const InstanceData* storage = builder.Instances().data();
    for (int frame = 0; frame < 10; ++frame) {
        const std::vector<DrawItem> items = Field(frame % 2 == 0 ? 500 : 120);
        builder.Build(items);
        // A changed address would mean a new allocation. Alternating 500 and 120 items shows that
        // shrinking does not give the storage up either.
        EXPECT_EQ(builder.Instances().data(), storage);
        EXPECT_EQ(builder.Instances().size(), items.size());
    }
}

TEST(BatchBuilder, ShadowPrefixHoldsExactlyTheCasters) {
    BatchBuilder builder;
    const std::vector<DrawItem> items = Field(123);
    builder.Build(items);
    std::map<float, bool> casts;
    for (const DrawItem& item : items) {
        // Float keys work here because the tags are small whole numbers, copied without arithmetic
        // and distinct.
        casts[item.color.r] = item.castsShadow;
    }
    for (const DrawBatch& batch : builder.Batches()) {
        for (std::uint32_t i = 0; i < batch.instanceCount; ++i) {
            const InstanceData& instance = builder.Instances()[batch.firstInstance + i];
            // Compares both ways at once: an instance before the caster count must cast a shadow,
            // and one at or after it must not. With an unknown tag, at() throws and the test
            // fails.
            EXPECT_EQ(casts.at(instance.color.r), i < batch.shadowCasterCount);
        }
    }
}

} // namespace
} // namespace tw
