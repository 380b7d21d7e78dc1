/*
 * Drives the geometry readers for NURBS, surfaces, patches, curves and lines over the "nurbs7"
 * fixtures, checking what they store and how they refuse bad records. ForEachForm renews the
 * fixture and opens one form at a time; Read then finds a record by name, runs one reader on a new
 * object and hands back both the object and the reader's answer. Failed reads are judged by that
 * answer, the status and what is left in the object. The last test goes through ReadObjects
 * instead, where a refused record must leave no object under its id.
 */
#include <gtest/gtest.h>

#include <string>

#include "FbxObjectRecordTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu::fbx7_nurbs_test {

using testing::kSceneForms;

class FbxFileReaderV7NurbsTest : public testing::FbxObjectRecordTest {
protected:
    // The object read from its record by the reader of its kind; `result` is the
    // reader's answer.
    template <typename T>
    T* Read(const char* name, bool (FbxFileReaderV7::*read)(T&), bool& result) {
        // Clearing the status makes the checks that follow see this read's error alone. Presetting
        // the result to false makes a record that was not found count as a failed read, not as the
        // answer of the read before.
        T* object = T::Create(mManager, name);
        Status().Clear();
        result = false;
        // An EXPECT, because the fatal ASSERT macros need a function that returns void. The object
        // is returned even after a failed read, so a test can look at what the reader left in it.
        EXPECT_TRUE(AtRecord("Geometry", name, [&] { result = ((*mReader).*read)(*object); }));
        return object;
    }
    template <typename Test>
    void ForEachForm(Test test) {
        // A fatal failure inside the test body leaves only that lambda, and the next form still
        // runs. A form that cannot be opened ends the whole loop.
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(form);
            Renew();
            ASSERT_TRUE(OpenSection(std::string("nurbs7") + form));
            test();
        }
    }
    // Fits the failures reported as eFbxUnknownError. An index out of range has another code, so
    // the bad line record below is checked without this helper.
    void ExpectFailure(bool result, const char* message) {
        EXPECT_FALSE(result);
        EXPECT_EQ(Status().Code(), eFbxUnknownError);
        EXPECT_STREQ(Status().Message().Text(), message);
    }
};

// One refused surface. The points left tell how far the read came: 4 for "ZeroWeight", whose
// points are in place when the weight is refused, and 0 for the others.
struct SurfaceFailure {
    const char* name;
    const char* message;
    int32_t points;  // control points left
};

TEST_F(FbxFileReaderV7NurbsTest, NurbsFormWordsDependOnTheVersion) {
    ForEachForm([&] {
        bool result = false;
        const FbxNurbs* v100 = Read<FbxNurbs>("NurbV100", &FbxFileReaderV7::ReadNurbs, result);
        EXPECT_TRUE(result);
        EXPECT_EQ(v100->GetUType(), 0);
        EXPECT_EQ(v100->GetVType(), 0);
        ASSERT_EQ(v100->ControlPointCount(), 4);
        EXPECT_DOUBLE_EQ(v100->ControlPointAt(3)[0], 1.0);
        EXPECT_DOUBLE_EQ(v100->ControlPointAt(3)[3], 1.0);

        const FbxNurbs* v101 = Read<FbxNurbs>("NurbV101", &FbxFileReaderV7::ReadNurbs, result);
        // This read fails in the end, yet the fields before the failing one keep what was read.
        // The form words, display mode, step and U multiplicity can therefore be checked on a
        // refused object.
        EXPECT_EQ(v101->GetUType(), 1);
        EXPECT_EQ(v101->GetVType(), 2);
        EXPECT_EQ(v101->GetDisplayMode(), 4);
        EXPECT_EQ(v101->GetUStep(), 3);
        EXPECT_EQ(v101->MultiplicitiesU()[1], 1);
        // Two multiplicities expected in V, one given.
        ExpectFailure(result, "[Nurbs] Bad number of elements in array (Multiplicity V)");

        // The object is not needed here; the answer comes back through the result and the reason
        // through the status.
        Read<FbxNurbs>("NurbBadForm", &FbxFileReaderV7::ReadNurbs, result);
        ExpectFailure(result, "[Nurbs] Unknown U Type");
    });
}

TEST_F(FbxFileReaderV7NurbsTest, SurfacesCheckWeightsKnotsAndSizes) {
    const SurfaceFailure failures[] = {
        {"ZeroWeight", "[NurbsSurface] Invalid ControlPoint Weight component value", 4},
        {"KnotMismatch", "[NurbsSurface] Bad number of elements in array (U Knot)", 0},
        // Hostile sizes: nothing is allocated from them.
        {"Huge", "[NurbsSurface] Bad number of elements in array (ControlPoints)", 0},
        {"Negative", "[NurbsSurface] Bad number of elements in array (ControlPoints)", 0},
        {"HugeOrder", "[NurbsSurface] Bad number of elements in array (ControlPoints)", 0},
        {"FewPoints", "[NurbsSurface] Bad number of elements in array (ControlPoints)", 0},
    };
    ForEachForm([&] {
        bool result = false;
        const FbxNurbsSurface* noForm =
            Read<FbxNurbsSurface>("NoForm", &FbxFileReaderV7::ReadNurbsSurface, result);
        EXPECT_TRUE(result);
        EXPECT_EQ(noForm->GetUType(), 65280);
        EXPECT_EQ(noForm->GetVType(), 65280);
        EXPECT_EQ(noForm->KnotCountU(), 4);  // the open form's count
        EXPECT_DOUBLE_EQ(noForm->KnotsU()[2], 1.0);
        EXPECT_TRUE(noForm->NormalsFlipped());

        // Accepted, in contrast to "ZeroWeight" in the table above.
        Read<FbxNurbsSurface>("SmallWeight", &FbxFileReaderV7::ReadNurbsSurface, result);
        EXPECT_TRUE(result);
        for (const SurfaceFailure& failure : failures) {
            // All rows share one test body, so the trace names the record that failed.
            SCOPED_TRACE(failure.name);
            const FbxNurbsSurface* surface =
                Read<FbxNurbsSurface>(failure.name, &FbxFileReaderV7::ReadNurbsSurface, result);
            ExpectFailure(result, failure.message);
            EXPECT_EQ(surface->ControlPointCount(), failure.points);
        }
    });
}

TEST_F(FbxFileReaderV7NurbsTest, PatchesPadTheirPointsAndRefuseHugeSizes) {
    ForEachForm([&] {
        bool result = false;
        const FbxPatch* patch = Read<FbxPatch>("Patch3x3", &FbxFileReaderV7::ReadPatch, result);
        EXPECT_TRUE(result);
        EXPECT_EQ(patch->GetUType(), 3);
        EXPECT_EQ(patch->GetVType(), 4);
        EXPECT_TRUE(patch->GetUClosed());
        EXPECT_FALSE(patch->GetVClosed());
        EXPECT_TRUE(patch->GetUCappedTop());
        // Nine is 3 x 3. Points 0 to 4 come from the file and 5 to 8 are padding at the origin
        // with weight 1. Nine is within twice the five points read; with four points the limit
        // would be 8, which is why "PatchShort" is refused below.
        ASSERT_EQ(patch->ControlPointCount(), 9);
        EXPECT_DOUBLE_EQ(patch->ControlPointAt(4)[2], 15.0);
        EXPECT_DOUBLE_EQ(patch->ControlPointAt(4)[3], 1.0);
        for (int32_t i = 5; i < 9; ++i) {
            const FbxVec4 point = patch->ControlPointAt(i);
            EXPECT_EQ(point[0] + point[1] + point[2], 0.0) << i;
            EXPECT_DOUBLE_EQ(point[3], 1.0) << i;
        }
        // Sizes the file does not back: past 2^24 points, 4096 x 4096 without
        // points, 3 x 3 with 4 points (more than twice as many padded as read).
        for (const char* name : {"PatchHuge", "PatchUnbacked", "PatchShort"}) {
            SCOPED_TRACE(name);
            const FbxPatch* refused = Read<FbxPatch>(name, &FbxFileReaderV7::ReadPatch, result);
            ExpectFailure(result, "[Patch] Bad number of elements in array (ControlPoints)");
            // The refusal comes before any points are stored, padding included.
            EXPECT_EQ(refused->ControlPointCount(), 0);
        }
    });
}

TEST_F(FbxFileReaderV7NurbsTest, CurvesReadPointsAndKnotsOnlyWhileValid) {
    ForEachForm([&] {
        bool result = false;
        // A curve whose control points are refused keeps none of them.
        const FbxNurbsCurve* bad = Read<FbxNurbsCurve>("Curve10", &FbxFileReaderV7::ReadNurbsCurve, result);
        ExpectFailure(result, "[NurbsCurve] Bad number of elements in array (ControlPoints)");
        EXPECT_EQ(bad->ControlPointCount(), 0);

        const FbxNurbsCurve* ok = Read<FbxNurbsCurve>("CurveOk", &FbxFileReaderV7::ReadNurbsCurve, result);
        EXPECT_TRUE(result);
        EXPECT_EQ(ok->GetOrder(), 2);
        EXPECT_EQ(ok->GetForm(), 0);
        EXPECT_EQ(ok->GetDimension(), 3);
        EXPECT_TRUE(ok->IsRational());
        ASSERT_EQ(ok->ControlPointCount(), 3);
        // Five knots are three control points plus order 2, so Knots()[2] is the middle one.
        ASSERT_EQ(ok->KnotCount(), 5);
        EXPECT_DOUBLE_EQ(ok->Knots()[2], 0.5);

        // An order too large is reported through the same control point message, and again no
        // points are left.
        const FbxNurbsCurve* huge =
            Read<FbxNurbsCurve>("CurveHugeOrder", &FbxFileReaderV7::ReadNurbsCurve, result);
        ExpectFailure(result, "[NurbsCurve] Bad number of elements in array (ControlPoints)");
        EXPECT_EQ(huge->ControlPointCount(), 0);
    });
}

TEST_F(FbxFileReaderV7NurbsTest, LinesReadSegmentEndsAndRefuseBadIndices) {
    ForEachForm([&] {
        bool result = false;
        const FbxLine* line = Read<FbxLine>("Line3", &FbxFileReaderV7::ReadLine, result);
        EXPECT_TRUE(result);
        ASSERT_EQ(line->ControlPointCount(), 3);
        EXPECT_DOUBLE_EQ(line->ControlPointAt(2)[0], 2.0);
        // Line points have 0 as their fourth component, where the patch and NURBS points above
        // have 1.
        EXPECT_DOUBLE_EQ(line->ControlPointAt(2)[3], 0.0);
        ASSERT_EQ(line->PointIndexCount(), 3);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(line->PointIndexAt(i), i);
        ASSERT_EQ(line->EndPointCount(), 1);
        // The one segment ends at the last of the three points; since the indices run 0, 1, 2,
        // position and index are both 2 here.
        EXPECT_EQ(line->EndPointAt(0), 2);

        // The answer and status are checked directly because the code is eFbxIndexOutOfRange,
        // which ExpectFailure does not accept.
        Read<FbxLine>("LineBad", &FbxFileReaderV7::ReadLine, result);
        EXPECT_FALSE(result);
        EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
        EXPECT_STREQ(Status().Message().Text(),
                     "[Line] Bad value in array (IndexArray) would cause an out of bounds access");

        Read<FbxLine>("LineUneven", &FbxFileReaderV7::ReadLine, result);
        ExpectFailure(result, "[Line] Bad number of elements in array (ControlPoints)");
    });
}

// Through the dispatch: a false reader leaves no object behind.
TEST_F(FbxFileReaderV7NurbsTest, RejectedGeometryIsNotKept) {
    ForEachForm([&] {
        // The read as a whole succeeds although it meets records that their readers refuse; a
        // refusal costs only the object concerned.
        EXPECT_TRUE(ReadObjects());
        EXPECT_EQ(mReader->FindObjectById(60), nullptr);  // trimmed surface without "FlipNormals"
        // Fatal, because the next line casts and dereferences the same lookup.
        ASSERT_NE(mReader->FindObjectById(61), nullptr);
        EXPECT_TRUE(static_cast<FbxTrimNurbsSurface*>(mReader->FindObjectById(61))->NormalsFlipped());
        EXPECT_NE(mReader->FindObjectById(62), nullptr);
        EXPECT_NE(mReader->FindObjectById(20), nullptr);
        for (int64_t rejected : {24, 25, 26, 31, 32, 33, 40, 51})
            EXPECT_EQ(mReader->FindObjectById(rejected), nullptr);
    });
}

}  // namespace vuvuvu::fbx7_nurbs_test
