// The runner of a document read's table of passes: which rows run, in which order,
// and what a failing pass leaves to run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentPasses.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::document_passes_test {
namespace {

// Option path used both as a row's third field and in SetBoolOption, so the option test switches
// off exactly what its row waits for.
constexpr char kSwitch[] = "Import|AdvOptGrp|FileFormat|Fbx|Texture";

// Every pass notes its own run, so untraced ones show too.
std::vector<std::string>* gRuns = nullptr;

// The name and the result are template arguments, so each use is a plain function of its own that
// fits a table row and needs no captured state. With Result false it still notes its run before
// reporting failure.
template <const char* Name, bool Result>
bool Note(FbxDocumentPassContext&) {
    gRuns->emplace_back(Name);
    return Result;
}

// Named arrays with static storage, because a string literal cannot be a template argument.
constexpr char kA[] = "a", kB[] = "b", kC[] = "c", kD[] = "d", kE[] = "e", kF[] = "f";

class FbxDocumentPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mScene = FbxScene::Create(mManager, "scene");
        mDocument = FbxDocument::Create(mManager, "document");
        // Must be set before a table runs, since Note uses the pointer without checking it.
        gRuns = &mRuns;
    }
    void TearDown() override {
        gRuns = nullptr;
        mManager->Destroy();
    }

    // The passes run (traced or not) and the names traced, for a read of the document.
    bool Run(std::span<const FbxDocumentPass> passes, FbxDocument& document, bool strict, bool ok = true) {
        // Values go in by position. Passing a plain document or the scene decides whether
        // scene-only rows can run. mTrace is shared by every call in a test, so names add up until
        // the test resizes it to 0.
        FbxDocumentPassContext context{FbxDocumentFormat::eFbx6,
                                       document,
                                       FbxScene::AsScene(&document),
                                       nullptr,
                                       mStatus,
                                       *mManager,
                                       mSettings,
                                       strict,
                                       false,
                                       nullptr,
                                       nullptr,
                                       mTrace};
        return FbxRunDocumentPasses(passes, context, ok);
    }
    std::vector<std::string> Traced() const {
        std::vector<std::string> names;
        for (const char* name : mTrace) names.emplace_back(name);
        return names;
    }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
    FbxScene* mScene = nullptr;
    FbxDocument* mDocument = nullptr;
    FbxErrorState mStatus;
    FbxDynArray<const char*> mTrace;
    std::vector<std::string> mRuns;
};

TEST_F(FbxDocumentPassesTest, RowsRunInOrderWhenTheirConditionsHold) {
    static constexpr FbxDocumentPass kPasses[] = {
        {"A", ePassAlways, nullptr, Note<kA, true>},      {nullptr, ePassAlways, nullptr, Note<kB, true>},
        {"C", ePassSceneOnly, nullptr, Note<kC, true>},   {"D", ePassStrictOnly, nullptr, Note<kD, true>},
        {"E", ePassEarlyLayout, nullptr, Note<kE, true>}, {"F", ePassWithTakes, nullptr, Note<kF, true>},
    };
    // E and F stay out although the document is a scene and the read is strict: their conditions
    // do not hold in the context that Run builds.
    EXPECT_TRUE(Run(kPasses, *mScene, true));
    EXPECT_EQ(mRuns, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(Traced(), (std::vector<std::string>{"A", "C", "D"}));  // an unnamed pass runs untraced

    // Without this the second run would append to the first and compare as a, b, c, d, a, b.
    mRuns.clear();
    mTrace.Resize(0);
    // A plain document drops C and a read that is not strict drops D, which leaves the two
    // unconditional rows.
    EXPECT_TRUE(Run(kPasses, *mDocument, false));
    EXPECT_EQ(mRuns, (std::vector<std::string>{"a", "b"}));
}

TEST_F(FbxDocumentPassesTest, AFailedPassLeavesOnlyThePassesMarkedToRunAfterFailure) {
    static constexpr FbxDocumentPass kPasses[] = {
        {"A", ePassAlways, nullptr, Note<kA, true>},
        {"B", ePassAlways, nullptr, Note<kB, false>},
        {"C", ePassAlways, nullptr, Note<kC, true>},
        {"D", ePassEvenAfterFailure, nullptr, Note<kD, true>},
        {"E", ePassSceneOnly | ePassEvenAfterFailure, nullptr, Note<kE, true>},
    };
    // B is traced although it fails, and C is skipped. E is marked to run after failure too, but
    // it also needs a scene, so both conditions must hold. D succeeding afterwards does not turn
    // the result back to true.
    EXPECT_FALSE(Run(kPasses, *mDocument, true));
    EXPECT_EQ(Traced(), (std::vector<std::string>{"A", "B", "D"}));

    // A read that failed before the table starts runs only those.
    mTrace.Resize(0);
    // With the scene E now qualifies beside D. Both succeed, yet the result stays false because
    // the read came in as failed.
    EXPECT_FALSE(Run(kPasses, *mScene, true, false));
    EXPECT_EQ(Traced(), (std::vector<std::string>{"D", "E"}));
}

TEST_F(FbxDocumentPassesTest, APassWaitingForAnOptionRunsUnlessTheOptionIsOff) {
    static constexpr FbxDocumentPass kPasses[] = {
        {"A", ePassAlways, kSwitch, Note<kA, true>},
    };
    EXPECT_TRUE(Run(kPasses, *mScene, true));
    mSettings->SetBoolOption(kSwitch, false);
    // A pass skipped for its option is not a failure, so this is still true. The trace is not
    // reset between the runs: a single "A" shows that the first one ran the pass and the second
    // did not.
    EXPECT_TRUE(Run(kPasses, *mScene, true));
    EXPECT_EQ(Traced(), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace vuvuvu::document_passes_test
