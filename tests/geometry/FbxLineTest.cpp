/*
 * Checks FbxLine's point indices and end points, and the level array of FbxSubDiv, through their
 * public calls. Two helpers copy a line's lists into vectors, so that a test compares a whole list
 * at once and a failure prints all of it. Most checks build on the state left by the ones before
 * them, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {
namespace {

using LineTest = GeometryTest;

std::vector<int32_t> EndPoints(const FbxLine& line) {
    std::vector<int32_t> ends;
    for (int32_t k = 0; k < line.EndPointCount(); ++k) ends.push_back(line.EndPointAt(k));
    return ends;
}

std::vector<int32_t> PointIndices(const FbxLine& line) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < line.PointIndexCount(); ++i) indices.push_back(line.PointIndexAt(i));
    return indices;
}

TEST_F(LineTest, EndPointsOnlyIncreaseInsideTheIndices) {
    FbxLine* line = FbxLine::Create(mManager, "line");
    EXPECT_FALSE(line->AddEndPoint(0));  // no point indices yet
    ASSERT_TRUE(line->ResizePointIndices(5));
    // Each result depends on the end points accepted so far. After 1 and 3, a second 3 and a 2 are
    // refused because an end point must exceed the last one; 5 is refused because five indices end
    // at position 4.
    const struct {
        int32_t position;
        bool accepted;
    } kSteps[] = {
        {1, true}, {3, true}, {3, false}, {2, false}, {-1, false}, {5, false}, {4, true},
    };
    for (const auto& s : kSteps) EXPECT_EQ(line->AddEndPoint(s.position), s.accepted) << s.position;
    EXPECT_EQ(EndPoints(*line), (std::vector<int32_t>{1, 3, 4}));
    // Three end points are stored, so 3 is one past the last; reading outside the list gives -1.
    EXPECT_EQ(line->EndPointAt(3), -1);
    EXPECT_EQ(line->EndPointAt(-1), -1);
}

TEST_F(LineTest, PointIndicesReferToControlPoints) {
    FbxLine* line = FbxLine::Create(mManager, "line");
    line->ResizeControlPoints(3);
    ASSERT_TRUE(line->ResizePointIndices(4));
    // Positions that were never set read as 0.
    EXPECT_EQ(PointIndices(*line), (std::vector<int32_t>{0, 0, 0, 0}));
    const struct {
        int32_t controlPoint, position;
        bool endPoint, accepted;
    } kSteps[] = {
        {2, 0, false, true},   {1, 1, true, true},
        {3, 2, false, false},                         // one past the control points
        {-1, 2, false, false}, {1, 4, false, false},  // one past the positions
        {1, -1, true, false},  {2, 2, true, true},
        {0, 1, true, false},  // stored, but 1 comes before the last end point
    };
    for (const auto& s : kSteps) {
        EXPECT_EQ(line->SetPointIndexAt(s.controlPoint, s.position, s.endPoint), s.accepted)
            << s.controlPoint << " at " << s.position;
    }
    // Position 0 holds 2 and position 2 holds 2 from accepted steps. Position 1 first got 1, then
    // 0 from the last step, whose index was written although the call returned false. Position 3
    // was never written.
    EXPECT_EQ(PointIndices(*line), (std::vector<int32_t>{2, 0, 2, 0}));
    EXPECT_EQ(EndPoints(*line), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(line->PointIndexAt(4), -1);

    // A negative size is refused and the four positions stay; shrinking to 2 keeps the leading
    // values.
    EXPECT_FALSE(line->ResizePointIndices(-1));
    EXPECT_EQ(line->PointIndexCount(), 4);
    ASSERT_TRUE(line->ResizePointIndices(2));
    EXPECT_EQ(PointIndices(*line), (std::vector<int32_t>{2, 0}));

    // Without control points no index is accepted.
    FbxLine* empty = FbxLine::Create(mManager, "empty");
    empty->ResizePointIndices(2);
    EXPECT_FALSE(empty->SetPointIndexAt(0, 0));
}

TEST_F(LineTest, ResetCopyAndContainer) {
    FbxLine* line = FbxLine::Create(mManager, "line");
    EXPECT_EQ(PropertyNames(*line).back(), "Renderable");
    EXPECT_FALSE(FbxAttributeBool(line->Renderable));
    line->ResizeControlPoints(4);
    line->PutControlPoint(FbxVec4(1.0, 2.0, 3.0, 1.0), 3);
    line->ResizePointIndices(3);
    // Control point 3 is the last of four and position 2 the last of three; the flag also records
    // 2 as an end point.
    line->SetPointIndexAt(3, 2, true);
    line->AppendLayer();

    FbxLine* copy = FbxLine::Create(mManager, "copy");
    copy->CopyFrom(*line);
    EXPECT_EQ(PointIndices(*copy), (std::vector<int32_t>{0, 0, 3}));
    EXPECT_EQ(EndPoints(*copy), (std::vector<int32_t>{2}));
    EXPECT_EQ(copy->ControlPointAt(3).Y(), 2.0);
    // Copying from an object of another class leaves the end point copied earlier in place.
    copy->CopyFrom(*FbxSubDiv::Create(mManager, "another class"));
    EXPECT_EQ(copy->EndPointCount(), 1);

    line->ResetContent();
    EXPECT_EQ(line->ControlPointCount(), 0);
    EXPECT_EQ(line->PointIndexCount(), 0);
    EXPECT_EQ(line->EndPointCount(), 0);
    EXPECT_EQ(line->LayerCount(), 0);
    // The copy holds its own indices, so resetting the source does not touch them.
    EXPECT_EQ(copy->PointIndexCount(), 3);

    FbxLine* inside = FbxLine::CreateInContainer(copy, "inside");
    ASSERT_NE(inside, nullptr);
    // The new line is connected to its container as a source and shares its manager; a null
    // container yields no object.
    EXPECT_TRUE(copy->IsSourceObject(inside));
    EXPECT_EQ(inside->GetManager(), mManager);
    EXPECT_EQ(FbxLine::CreateInContainer(nullptr, "nowhere"), nullptr);
}

TEST_F(LineTest, SubDivLevels) {
    FbxSubDiv* subdiv = FbxSubDiv::Create(mManager, "subdiv");
    EXPECT_EQ(subdiv->CurrentLevel(), -1);
    EXPECT_EQ(subdiv->LevelCount(), 0);
    EXPECT_EQ(subdiv->Smoothness(), 3);
    EXPECT_EQ(subdiv->SecondLevelSetting(), 3);
    // The level array only stores the meshes, so stand-ins serve.
    alignas(8) char standIns[2][8] = {};
    FbxMesh* a = reinterpret_cast<FbxMesh*>(standIns[0]);
    FbxMesh* b = reinterpret_cast<FbxMesh*>(standIns[1]);

    // No levels: neither mesh is taken.
    EXPECT_TRUE(subdiv->SetBaseMesh(a));
    // The setters return true even here, so the result does not tell whether the mesh was stored.
    EXPECT_TRUE(subdiv->SetFinestMesh(b));
    EXPECT_EQ(subdiv->BaseMesh(), nullptr);
    EXPECT_EQ(subdiv->FinestMesh(), nullptr);

    subdiv->InitLevels(3, 0, 3);
    EXPECT_TRUE(subdiv->SetBaseMesh(a));
    EXPECT_TRUE(subdiv->SetFinestMesh(b));
    EXPECT_EQ(subdiv->LevelMeshCount(), 3);
    // The base mesh goes to level 0 and the finest to level count - 1, here 2; the level between
    // stays null.
    EXPECT_EQ(subdiv->LevelMeshAt(0), a);
    EXPECT_EQ(subdiv->LevelMeshAt(1), nullptr);
    EXPECT_EQ(subdiv->LevelMeshAt(2), b);
    EXPECT_EQ(subdiv->BaseMesh(), a);
    EXPECT_EQ(subdiv->FinestMesh(), b);

    // Growing keeps the levels made; base and finest are re-read.
    subdiv->InitLevels(4, 1, 2);
    EXPECT_EQ(subdiv->LevelMeshAt(2), b);
    EXPECT_EQ(subdiv->BaseMesh(), a);
    // With four levels the finest is level 3, which is still empty, while b stays at level 2.
    EXPECT_EQ(subdiv->FinestMesh(), nullptr);
    EXPECT_EQ(subdiv->FirstLevelSetting(), 1);
    EXPECT_EQ(subdiv->SecondLevelSetting(), 2);

    // A negative count is stored but leaves the levels.
    subdiv->InitLevels(-2, 0, 3);
    // LevelCount gives the number passed in, LevelMeshCount the size of the array, so the two can
    // differ: -2 against 4.
    EXPECT_EQ(subdiv->LevelCount(), -2);
    EXPECT_EQ(subdiv->LevelMeshCount(), 4);
    EXPECT_TRUE(subdiv->SetFinestMesh(b));
    EXPECT_EQ(subdiv->FinestMesh(), nullptr);

    subdiv->InitLevels(0, 0, 3);
    // Unlike a negative count, zero does empty the array, and base and finest become null with it.
    EXPECT_EQ(subdiv->LevelMeshCount(), 0);
    EXPECT_EQ(subdiv->BaseMesh(), nullptr);
    EXPECT_EQ(subdiv->FinestMesh(), nullptr);
}

}  // namespace
}  // namespace vuvuvu
