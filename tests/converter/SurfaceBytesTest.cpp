// Tessellation steps come from the file: a kilobyte file of one NURBS or patch can
// ask for grids of millions of points. The conversion spends the least its grids
// hold from the run's account before it makes any, so steps that cannot fit are
// refused at once, and steps that fit are tessellated as the file gives them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ConvertMain.h"
#include "converter/MeshExtraction.h"
#include "converter/SurfaceBytes.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik::testing {
namespace {

// Any request past this is refused: a conversion that tried one fails at once
// rather than taking gigabytes, and the test with it.
constexpr size_t kLargestRequest = size_t{64} << 20;

void* BoundedMalloc(size_t size) {
    return size > kLargestRequest ? nullptr : std::malloc(size);
}
void* BoundedCalloc(size_t count, size_t size) {
    return count != 0 && size > kLargestRequest / count ? nullptr : std::calloc(count, size);
}
void* BoundedRealloc(void* block, size_t size) {
    return size > kLargestRequest ? nullptr : std::realloc(block, size);
}

// Puts the runtime's handlers back however the test ends.
struct BoundedHandlers {
    BoundedHandlers() : mBefore(vuvuvu::FbxGetMemoryHandlers()) {
        vuvuvu::FbxSetMemoryHandlers({BoundedMalloc, BoundedCalloc, BoundedRealloc, mBefore.free});
    }
    ~BoundedHandlers() { vuvuvu::FbxSetMemoryHandlers(mBefore); }
    vuvuvu::FbxMemoryHandlers mBefore;
};

struct StepsConversion {
    int status = 0;
    std::string lastLine;
};

StepsConversion ConvertWithBoundedMemory(const std::string& path) {
    const char* arguments[] = {"tarvik", path.c_str()};
    ::testing::internal::CaptureStdout();
    StepsConversion run;
    {
        BoundedHandlers bounded;
        run.status = ConvertMain(2, arguments);
    }
    std::string output = ::testing::internal::GetCapturedStdout();
    if (!output.empty() && output.back() == '\n') output.pop_back();
    run.lastLine = output.substr(output.rfind('\n') == std::string::npos ? 0 : output.rfind('\n') + 1);
    return run;
}

// The NURBS "Plane" (3 x 4 points, open U of one span, periodic V of four) as
// FBX 6.1 and FBX 7, and a linear 2 x 2 patch; "fine" with steps 7, 9 (8 x 36
// points, 7 x 36 quads) and 4, 4 (5 x 5 points), "huge" with 4000, 1000 (16
// million points) and 2000, 2000 (4 million).
struct StepsCase {
    const char* surface;
    int32_t fineTriangles;
};

void PrintTo(const StepsCase& c, std::ostream* out) {
    *out << c.surface;
}

class SurfaceStepsRun : public ::testing::TestWithParam<StepsCase> {
protected:
    std::string Copy(const char* kind) {
        const std::string name =
            std::string(GetParam().surface) + "_" + kind +
            (std::strncmp(GetParam().surface, "steps6", 6) == 0 ? "_6100.fbx" : "_7400.fbx");
        std::filesystem::copy_file(vuvuvu::testing::FixturePath(name), mFolder.Path() / name);
        return mFolder.File(name);
    }

    vuvuvu::testing_support::TempFolder mFolder;
};

TEST_P(SurfaceStepsRun, StepsPastTheAccountFailTheConversionBeforeAnyGrid) {
    const std::string path = Copy("huge");
    const StepsConversion run = ConvertWithBoundedMemory(path);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.lastLine,
              "Failed Convert " + path +
                  ": surfaces tessellated past the memory the file allows (TARVIK_MEMORY_LIMIT raises it)");
    EXPECT_FALSE(std::filesystem::exists(path + ".bin"));
}

TEST_P(SurfaceStepsRun, StepsWithinTheAccountAreTessellatedAsTheFileGivesThem) {
    const std::string path = Copy("fine");
    const StepsConversion run = ConvertWithBoundedMemory(path);
    EXPECT_EQ(run.status, 0) << run.lastLine;
    const std::vector<unsigned char> model = vuvuvu::testing::ReadWholeFile(path + ".bin");
    ASSERT_GE(model.size(), 8u);
    int32_t triangles = 0;
    std::memcpy(&triangles, model.data() + 4, sizeof triangles);
    EXPECT_EQ(triangles, GetParam().fineTriangles);
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SurfaceStepsRun,
                         ::testing::Values(StepsCase{"steps6", 2 * 7 * 36}, StepsCase{"steps7", 2 * 7 * 36},
                                           StepsCase{"patchsteps7", 2 * 4 * 4}),
                         [](const ::testing::TestParamInfo<StepsCase>& info) {
                             return std::string(info.param.surface);
                         });

// The plan's bytes are the least its grids hold, measured: what the tessellation
// leaves made (the line counts only blocks made while it is open, so not what the
// read left) is never below them. The plane once more with four blend-shape
// targets: what the targets add is never below their bytes either, and those stay
// near it, not at nothing.
TEST(SurfaceBytesSums, TheBytesAreTheLeastTheGridsHold) {
    struct Measured {
        int64_t targetBytes = 0;
        int64_t made = 0;
    };
    const auto measure = [](const char* name) {
        SCOPED_TRACE(name);
        Measured measured;
        vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
        vuvuvu::FbxScene* scene = vuvuvu::FbxScene::Create(manager.get(), "");
        vuvuvu::FbxIOSettings* settings = vuvuvu::FbxIOSettings::Create(manager.get(), "IOSRoot");
        vuvuvu::FbxImporter* importer = vuvuvu::FbxImporter::Create(manager.get(), "");
        EXPECT_TRUE(importer->InitializeByName(vuvuvu::testing::FixturePath(name).c_str(), -1, settings));
        EXPECT_TRUE(importer->Import(scene, false));
        vuvuvu::FbxObject::Destroy(importer);
        vuvuvu::FbxGeometryConversion conversion(manager.get());
        const vuvuvu::FbxSurfaceTessellationPlan plan = conversion.PlanSurfaceTessellation(scene);
        const int64_t bytes = SurfaceBytes(plan);
        EXPECT_GT(plan.gridPoints, 8000);
        measured.targetBytes = SurfaceBytes({.targetPoints = plan.targetPoints});

        ConversionContext context;
        vuvuvu::FbxMemoryLine line(INT64_MAX);
        EXPECT_TRUE(conversion.TriangulateScene(scene, true, false));
        measured.made = line.Live();
        EXPECT_LE(bytes, measured.made) << "made " << measured.made;
        ExtractMeshes(context, *scene, MeshArrays::eConsumed);
        EXPECT_GT(context.polygonCount, 10000);
        return measured;
    };
    for (const char* name :
         {"steps6_priced_6100.fbx", "steps7_priced_7400.fbx", "patchsteps7_priced_7400.fbx"})
        measure(name);
    const Measured plane = measure("steps7_priced_7400.fbx");
    const Measured targets = measure("targetsteps7_priced_7400.fbx");
    const int64_t targetsHold = targets.made - plane.made;
    EXPECT_LE(targets.targetBytes, targetsHold);
    EXPECT_GT(3 * targets.targetBytes, targetsHold);
}

TEST(SurfaceBytesSums, ACostPastEveryCountSaturates) {
    constexpr int64_t kMost = INT64_MAX;
    using Plan = vuvuvu::FbxSurfaceTessellationPlan;
    for (const Plan& plan :
         {Plan{.gridPoints = kMost}, Plan{.targetPoints = kMost}, Plan{kMost, kMost, kMost, kMost},
          Plan{kMost / 4, kMost / 4, kMost / 4, kMost / 4}}) {
        EXPECT_EQ(SurfaceBytes(plan), kMost);
    }
    // The weight tables and resampled clusters are work of one surface at a time.
    EXPECT_EQ(SurfaceBytes({.weightPairs = kMost, .skinInfluences = kMost}), 0);
    EXPECT_EQ(SurfaceBytes({}), 0);
}

}  // namespace
}  // namespace tarvik::testing
