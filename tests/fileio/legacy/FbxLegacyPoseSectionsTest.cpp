// FBX 6 bind and rest poses read from the fixture writer's files (binary and text): the
// node names, matrices and local flags each entry gives, and a "NbPoseNodes" far
// beyond the entries there. Character poses: their embedded scene read with the
// reader's options, which come back as they were whether the nested import worked,
// failed or was refused.

#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyPoseSections.h"

#include <string>
#include <vector>

#include "tests/fileio/FbxPoseSceneOptionsSupport.h"
#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fileio/internal/FbxPoseSceneImport.h"
#include "vuvuvu/rigging/FbxCharacterPose.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

const char* const kPoseFiles[] = {"poses6_6100.fbx", "poses6_ascii_6100.fbx"};

// The fixture's matrices, row by row.
const std::vector<double> kHipsFirst = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
const std::vector<double> kKneeRest = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -3, 0, 1};
const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::vector<double> PoseMatrixValues(const FbxAffineMatrix& matrix) {
    std::vector<double> values;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) values.push_back(matrix.ElementAt(row, column));
    }
    return values;
}

struct PoseEntryCase {
    const char* node;
    std::vector<double> matrix;
    bool local;
};

struct PoseCase {
    const char* name;
    bool bind;
    std::vector<PoseEntryCase> entries;
};

class FbxLegacyPoseSectionsTest : public FbxLegacySceneReaderTest,
                                  public ::testing::WithParamInterface<const char*> {
protected:
    FbxPose* ScenePose(const char* name) const {
        for (int32_t i = 0; i < mScene->GetPoseCount(); ++i) {
            auto* pose = dynamic_cast<FbxPose*>(mScene->GetPose(i));
            if (pose && std::string(pose->GetName()) == name) return pose;
        }
        return nullptr;
    }

    // The scene's pose of that name holds the entries in order, each with its node,
    // matrix and local flag.
    void ExpectPose(const PoseCase& expected) const {
        SCOPED_TRACE(expected.name);
        FbxPose* pose = ScenePose(expected.name);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(pose->IsBindPose(), expected.bind);
        ASSERT_EQ(pose->EntryCount(), int32_t(expected.entries.size()));
        for (int32_t i = 0; i < pose->EntryCount(); ++i) {
            const PoseEntryCase& entry = expected.entries[size_t(i)];
            SCOPED_TRACE(entry.node);
            ASSERT_NE(pose->NodeAt(i), nullptr);
            EXPECT_EQ(std::string(pose->NodeAt(i)->GetName()), entry.node);
            EXPECT_EQ(PoseMatrixValues(pose->GetMatrix(i)), entry.matrix);
            EXPECT_EQ(pose->IsLocalMatrix(i), entry.local);
        }
    }
};

TEST_P(FbxLegacyPoseSectionsTest, PosesHoldTheEntriesTheFileGives) {
    ASSERT_TRUE(V6().FileOpen(FixturePath(GetParam()).c_str()));
    ASSERT_TRUE(V6().Read(mScene));
    // The bind pose: the first "Hips" entry wins and stays global though it says
    // "Local"; "Knee" without its class finds nothing; "Model::Knee" without a matrix
    // gets the identity. The rest pose reads only the one entry it claims.
    const PoseCase cases[] = {
        {"Bind", true, {{"Hips", kHipsFirst, false}, {"Knee", kIdentity, false}}},
        {"Rest", false, {{"Knee", kKneeRest, true}}},
    };
    for (const PoseCase& expected : cases) ExpectPose(expected);
    // Only the two poses: the other subtype leaves none.
    EXPECT_EQ(mScene->GetPoseCount(), 2);
    EXPECT_EQ(ScenePose("Odd"), nullptr);
}

TEST_P(FbxLegacyPoseSectionsTest, CharacterPoseReadsItsSceneAndGivesTheOptionsBack) {
    const std::vector<bool> before = SetPoseOptionPattern(*mSettings);
    ASSERT_TRUE(V6().FileOpen(FixturePath(GetParam()).c_str()));
    ASSERT_TRUE(V6().Read(mScene));
    EXPECT_EQ(PoseOptionValues(*mSettings), before);
    ASSERT_NE(V6().GetFieldFile(), nullptr);
    EXPECT_FALSE(V6().GetFieldFile()->IsEarlyLayout());
    // "Bare" has no scene to read and is gone; the read went on past it.
    ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
    auto* pose = dynamic_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0));
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(std::string(pose->GetName()), "Stance");
    ASSERT_NE(pose->PoseScene(), nullptr);
    EXPECT_NE(ScenePose("Rest"), nullptr);
}

// The nested import at each depth of one field file: below the limit it reads,
// at and past it it is refused; the options and the early-layout flag come back
// either way, whichever value the flag had.
TEST_P(FbxLegacyPoseSectionsTest, PoseSceneImportRestoresOptionsAndFlagOnEveryPath) {
    struct DepthCase {
        int32_t depth;
        bool earlyLayout;
        bool read;
    };
    const DepthCase cases[] = {{0, false, true},
                               {3, true, true},
                               {FbxImporter::kMaxEmbeddedImportDepth, false, false},
                               {FbxImporter::kMaxEmbeddedImportDepth + 2, true, false}};
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.depth);
        const std::vector<bool> before = SetPoseOptionPattern(*mSettings);
        FbxErrorState status;
        FbxFieldFile file(FbxRecordWidth::eNarrow, status);
        ASSERT_TRUE(file.OpenFileForRead(FixturePath(GetParam()).c_str(), nullptr, false, true, nullptr));
        ASSERT_TRUE(file.OpenReadField("Objects"));
        ASSERT_TRUE(file.EnterReadBlock());
        ASSERT_TRUE(file.OpenReadFieldAt("Pose", 3));
        ASSERT_TRUE(file.EnterReadBlock());
        ASSERT_TRUE(file.OpenReadField("PoseScene"));
        ASSERT_TRUE(file.EnterReadBlock());
        FbxFieldReadProtocol::SetEarlyLayout(file, c.earlyLayout);
        FbxFieldReadProtocol::SetEmbeddedImportDepth(file, c.depth);
        FbxScene* scene = FbxScene::Create(mManager, "");
        EXPECT_EQ(FbxImportPoseScene(*mManager, mSettings, file, *scene, !c.earlyLayout), c.read);
        EXPECT_EQ(PoseOptionValues(*mSettings), before);
        EXPECT_EQ(file.IsEarlyLayout(), c.earlyLayout);
        EXPECT_EQ(file.EmbeddedImportDepth(), c.depth);
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, FbxLegacyPoseSectionsTest, ::testing::ValuesIn(kPoseFiles));

const char* const kPoseFilesV5[] = {"poses5_early_5000.fbx", "poses5_early_ascii_5000.fbx"};
constexpr char kCharacterOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Character";

class FbxLegacyPoseSectionsV5Test : public FbxLegacyPoseSectionsTest {
protected:
    void ReadV5() {
        ASSERT_TRUE(V5().FileOpen(FixturePath(GetParam()).c_str()));
        ASSERT_TRUE(V5().Read(mScene));
    }
};

TEST_P(FbxLegacyPoseSectionsV5Test, PosesHoldTheEntriesTheFileGives) {
    ReadV5();
    // FBX 5 names nodes bare: "Model::Knee" finds nothing.
    const PoseCase cases[] = {
        {"Bind", true, {{"Hips", kHipsFirst, false}, {"Knee", kIdentity, false}}},
        {"Rest", false, {{"Knee", kKneeRest, true}}},
    };
    for (const PoseCase& expected : cases) ExpectPose(expected);
    EXPECT_EQ(mScene->GetPoseCount(), 2);
}

// Six scenes nest in the file; the nested imports stop at the limit, the pose that
// would go deeper is dropped, and the read itself goes on and succeeds.
TEST_P(FbxLegacyPoseSectionsV5Test, NestedPoseScenesStopAtTheLimit) {
    const std::vector<bool> before = SetPoseOptionPattern(*mSettings);
    ReadV5();
    EXPECT_EQ(PoseOptionValues(*mSettings), before);
    EXPECT_NE(ScenePose("Bind"), nullptr);
    int32_t levels = 0;
    const FbxScene* scene = mScene;
    while (scene->GetCharacterPoseCount() > 0) {
        auto* pose = dynamic_cast<FbxCharacterPose*>(scene->GetCharacterPose(0));
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(pose->PoseScene(), nullptr);
        scene = pose->PoseScene();
        ++levels;
        ASSERT_LE(levels, FbxImporter::kMaxEmbeddedImportDepth);
    }
    EXPECT_EQ(levels, FbxImporter::kMaxEmbeddedImportDepth);
}

// With character poses off the bind and rest poses are still read.
TEST_P(FbxLegacyPoseSectionsV5Test, CharacterOptionOffKeepsBindAndRestPoses) {
    mSettings->SetBoolOption(kCharacterOption, false);
    ReadV5();
    EXPECT_EQ(mScene->GetCharacterPoseCount(), 0);
    EXPECT_NE(ScenePose("Bind"), nullptr);
    EXPECT_NE(ScenePose("Rest"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FbxLegacyPoseSectionsV5Test, ::testing::ValuesIn(kPoseFilesV5));

// The later layout: the same poses as objects, and a character pose whose scene is of
// the later layout too; the one without a scene is dropped.
using FbxLegacyPoseSectionsV5LaterTest = FbxLegacyPoseSectionsV5Test;

TEST_P(FbxLegacyPoseSectionsV5LaterTest, PoseObjectsHoldTheEntriesTheFileGives) {
    const std::vector<bool> before = SetPoseOptionPattern(*mSettings);
    ReadV5();
    EXPECT_EQ(PoseOptionValues(*mSettings), before);
    const PoseCase cases[] = {
        {"Bind", true, {{"Hips", kHipsFirst, false}, {"Knee", kIdentity, false}}},
        {"Rest", false, {{"Knee", kKneeRest, true}}},
    };
    for (const PoseCase& expected : cases) ExpectPose(expected);
    ASSERT_EQ(mScene->GetCharacterPoseCount(), 1);
    auto* pose = dynamic_cast<FbxCharacterPose*>(mScene->GetCharacterPose(0));
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(std::string(pose->GetName()), "Stance");
}

const char* const kPoseFilesV5Later[] = {"poses5_later_5800.fbx", "poses5_later_ascii_5800.fbx"};
INSTANTIATE_TEST_SUITE_P(BothForms, FbxLegacyPoseSectionsV5LaterTest, ::testing::ValuesIn(kPoseFilesV5Later));

}  // namespace
}  // namespace vuvuvu::testing
