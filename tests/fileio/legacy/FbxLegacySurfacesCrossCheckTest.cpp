// A NURBS plane (inside its FBX 6 model, an object of its own in FBX 7) and a NURBS
// surface written as FBX 6 and as FBX 7, read through the importer: both scenes hold
// the same orders, forms, display settings, weighted points, multiplicities and knots,
// and those are the ones the fixture writes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

struct NurbsCrossImport : FbxFixtureImport {
    using FbxFixtureImport::FbxFixtureImport;

    // The attribute of the named node, as T; null when there is none of that class.
    template <typename T>
    T* Attribute(const char* nodeName) const {
        for (int32_t i = 0; i < FbxCountSourcesOfClass(*scene, FbxNode::ClassId); ++i) {
            auto* node = static_cast<FbxNode*>(FbxSourceOfClassAt(*scene, FbxNode::ClassId, i));
            if (std::strcmp(node->GetName(), nodeName) == 0)
                return dynamic_cast<T*>(node->GetNodeAttribute());
        }
        return nullptr;
    }
};

// The fixture's points: U first, x = u, y = v, z = ((u * v) mod 3) / 2, w 1 or 1.25.
void ExpectCrossPoints(const FbxGeometry& geometry, int32_t uCount, int32_t vCount) {
    ASSERT_EQ(geometry.ControlPointCount(), uCount * vCount);
    for (int32_t v = 0; v < vCount; ++v) {
        for (int32_t u = 0; u < uCount; ++u) {
            const auto& point = geometry.ControlPoints()[v * uCount + u];
            EXPECT_EQ(point[0], double(u));
            EXPECT_EQ(point[1], double(v));
            EXPECT_EQ(point[2], 0.5 * ((u * v) % 3));
            EXPECT_EQ(point[3], 1.0 + 0.25 * ((u + v) % 2)) << u << " " << v;
        }
    }
}

// Everything the two kinds share, equal between the readers.
template <typename T>
void ExpectSameSurface(const T& six, const T& seven) {
    EXPECT_EQ(six.GetUOrder(), seven.GetUOrder());
    EXPECT_EQ(six.GetVOrder(), seven.GetVOrder());
    EXPECT_EQ(six.GetUType(), seven.GetUType());
    EXPECT_EQ(six.GetVType(), seven.GetVType());
    EXPECT_EQ(six.GetUCount(), seven.GetUCount());
    EXPECT_EQ(six.GetVCount(), seven.GetVCount());
    EXPECT_EQ(six.GetUStep(), seven.GetUStep());
    EXPECT_EQ(six.GetVStep(), seven.GetVStep());
    EXPECT_EQ(six.GetDisplayMode(), seven.GetDisplayMode());
    ASSERT_EQ(six.ControlPointCount(), seven.ControlPointCount());
    for (int32_t i = 0; i < six.ControlPointCount(); ++i) {
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_EQ(six.ControlPoints()[i][c], seven.ControlPoints()[i][c]) << i;
    }
    ASSERT_EQ(six.KnotCountU(), seven.KnotCountU());
    ASSERT_EQ(six.KnotCountV(), seven.KnotCountV());
    for (int32_t i = 0; i < six.KnotCountU(); ++i) EXPECT_EQ(six.KnotsU()[i], seven.KnotsU()[i]) << i;
    for (int32_t i = 0; i < six.KnotCountV(); ++i) EXPECT_EQ(six.KnotsV()[i], seven.KnotsV()[i]) << i;
}

TEST(FbxLegacySurfacesCrossCheckTest, Fbx6AndFbx7NurbsReadAlike) {
    const NurbsCrossImport fbx7("crossnurbs7_7400.fbx");
    ASSERT_TRUE(fbx7.ok);
    for (const char* fixture : {"crossnurbs6_6100.fbx", "crossnurbs6_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        const NurbsCrossImport fbx6(fixture);
        ASSERT_TRUE(fbx6.ok);

        const FbxNurbs* plane7 = fbx7.Attribute<FbxNurbs>("Plane");
        const FbxNurbs* plane6 = fbx6.Attribute<FbxNurbs>("Plane");
        ASSERT_NE(plane7, nullptr);
        ASSERT_NE(plane6, nullptr);
        ExpectSameSurface(*plane6, *plane7);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(plane6->MultiplicitiesU()[i], plane7->MultiplicitiesU()[i]);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(plane6->MultiplicitiesV()[i], plane7->MultiplicitiesV()[i]);
        // What the fixture wrote: open U of 3 + 3 knots, periodic V of 4 + 2 * 3 - 1.
        EXPECT_EQ(plane6->GetUOrder(), 3);
        EXPECT_EQ(plane6->GetUType(), FbxNurbsParameters::eOpen);
        EXPECT_EQ(plane6->GetVType(), FbxNurbsParameters::ePeriodic);
        EXPECT_EQ(plane6->GetDisplayMode(), 4);
        EXPECT_EQ(plane6->GetVStep(), 9);
        EXPECT_EQ(plane6->MultiplicitiesU()[0], 3);
        ASSERT_EQ(plane6->KnotCountV(), 9);
        EXPECT_EQ(plane6->KnotsV()[0], -2.0);
        EXPECT_EQ(plane6->KnotsV()[8], 6.0);
        ExpectCrossPoints(*plane6, 3, 4);

        const FbxNurbsSurface* sheet7 = fbx7.Attribute<FbxNurbsSurface>("Sheet");
        const FbxNurbsSurface* sheet6 = fbx6.Attribute<FbxNurbsSurface>("Sheet");
        ASSERT_NE(sheet7, nullptr);
        ASSERT_NE(sheet6, nullptr);
        ExpectSameSurface(*sheet6, *sheet7);
        EXPECT_EQ(sheet6->NormalsFlipped(), sheet7->NormalsFlipped());
        EXPECT_TRUE(sheet6->NormalsFlipped());
        EXPECT_EQ(sheet6->GetVOrder(), 3);
        EXPECT_EQ(sheet6->GetUType(), FbxNurbsParameters::eClosed);
        EXPECT_EQ(sheet6->GetVType(), FbxNurbsParameters::eOpen);
        ASSERT_EQ(sheet6->KnotCountU(), 6);
        EXPECT_EQ(sheet6->KnotsU()[1], 0.25);
        ExpectCrossPoints(*sheet6, 3, 3);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
