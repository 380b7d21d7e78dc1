// FBX 6 and FBX 5 surface geometries: NURBS, NURBS surfaces and curves, patches,
// trimmed surfaces, boundaries and subdivision surfaces in the three number forms of
// the fixtures, with their form words, refusals and the counts and orders that must
// size nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu::testing {
namespace {

// Reads single geometry records by name, each through one section reader, and checks either the
// resulting values or the exact status code and message. The typed readers are wrapped into one
// plain function type, so a table can mix geometry kinds and the fixture class needs a single
// route: enter the record, clear the status, create and read, leave the record. A file's objects
// must be open before a record is read. The layer test builds its surfaces in memory instead, and
// the last test reads a whole scene to see which objects stay in it.
const char* const kSurfaces6Files[] = {"surfaces6_6100.fbx", "surfaces6_plain_6100.fbx",
                                       "surfaces6_ascii_6100.fbx"};

// This wrapper and the three below fill the readers' third argument with null, which gives them
// the two-parameter form that the template argument of SurfaceCreateAndRead requires. Readers that
// already have that form, such as the FBX 5 ones, are passed directly.
bool SurfaceNurbsV6(const FbxLegacySectionContext& c, FbxNurbs& g) {
    return ReadLegacyNurbsV6(c, g, nullptr);
}
bool SurfaceNurbsSurfaceV6(const FbxLegacySectionContext& c, FbxNurbsSurface& g) {
    return ReadLegacyNurbsSurfaceV6(c, g, nullptr);
}
bool SurfaceCurveV6(const FbxLegacySectionContext& c, FbxNurbsCurve& g) {
    return ReadLegacyNurbsCurveV6(c, g, nullptr);
}
bool SurfacePatchV6(const FbxLegacySectionContext& c, FbxPatch& g) {
    return ReadLegacyPatchV6(c, g, nullptr);
}

// A geometry of class T made and read by `Read` from the named record.
using SurfaceReadCall = bool (*)(const FbxLegacySectionContext&, FbxObjectManager&, const char*,
                                 FbxGeometry**);
template <typename T, bool (*Read)(const FbxLegacySectionContext&, T&)>
bool SurfaceCreateAndRead(const FbxLegacySectionContext& context, FbxObjectManager& manager, const char* name,
                          FbxGeometry** out) {
    // The new geometry is handed out before the reader runs, so a caller can still inspect what a
    // refused read left in it.
    T* geometry = T::Create(&manager, name);
    *out = geometry;
    return Read(context, *geometry);
}

// One expected refusal: the record to open, the reader to run on it, and the status that must
// result. The message is compared as a whole string, so a change of wording in a reader needs the
// same change here.
struct SurfaceRefusal {
    const char* name;
    SurfaceReadCall read;
    int32_t code;
    const char* message;
};

class FbxLegacySurfaceSectionsTest : public FbxLegacyGeometryTest {
protected:
    // Reads the named geometry of the open file; null when the record is missing.
    FbxGeometry* ReadSurface(const char* name, SurfaceReadCall call, bool* ok) {
        // On a missing record the result is null and the caller's flag is left as it was, with no
        // record entered and so none to leave.
        if (!EnterRecord("Geometry", name)) {
            ADD_FAILURE() << "no geometry " << name;
            return nullptr;
        }
        // The cases of a table share one status, so it is cleared before each read; otherwise an
        // earlier refusal's code and message could pass for this one's.
        Status().Clear();
        FbxGeometry* geometry = nullptr;
        *ok = call(Context(), *mManager, name, &geometry);
        // Runs after refused reads as well, so that each successful enter is matched and the next
        // record is looked up from the same place.
        LeaveRecord();
        return geometry;
    }
    // Reads the case's geometry, which must be refused with its code and message.
    FbxGeometry* ExpectRefused(const SurfaceRefusal& refusal) {
        // Starts as true so that a read which never happened, because the record is missing, also
        // fails the check for false.
        bool ok = true;
        FbxGeometry* geometry = ReadSurface(refusal.name, refusal.read, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Status().Code(), refusal.code);
        EXPECT_STREQ(Status().Message().Text(), refusal.message);
        return geometry;
    }
    template <typename T, bool (*ReadFn)(const FbxLegacySectionContext&, T&)>
    T* Read(const char* name, bool* ok) {
        // The cast down to T holds because the call is instantiated with the same T and so created
        // the object; a null from a missing record passes through.
        return static_cast<T*>(ReadSurface(name, &SurfaceCreateAndRead<T, ReadFn>, ok));
    }
};

TEST_F(FbxLegacySurfaceSectionsTest, SoundSurfacesReadTheirFormsPointsAndKnots) {
    for (const char* fixture : kSurfaces6Files) {
        SCOPED_TRACE(fixture);
        // The loop reuses one test object, so the reader of the previous file is dropped before
        // the next file is opened.
        mV6.reset();
        OpenObjects(fixture);
        bool ok = false;
        // FBX 6 NURBS knots are "at least": the fifth U knot is ignored.
        FbxNurbs* plane = Read<FbxNurbs, SurfaceNurbsV6>("Plane", &ok);
        ASSERT_NE(plane, nullptr);
        EXPECT_TRUE(ok) << Status().Message().Text();
        EXPECT_EQ(plane->GetUOrder(), 2);
        EXPECT_EQ(plane->GetUType(), FbxNurbsParameters::eOpen);
        EXPECT_EQ(plane->GetUStep(), 5);
        EXPECT_EQ(plane->GetVStep(), 6);
        EXPECT_EQ(plane->GetDisplayMode(), 4);
        ASSERT_EQ(plane->ControlPointCount(), 4);
        EXPECT_EQ(plane->ControlPoints()[2][1], 1.0);
        // The fourth component of a control point is its weight, here 2.0, so this checks that
        // weights other than 1 come through.
        EXPECT_EQ(plane->ControlPoints()[2][3], 2.0);
        // An open direction has as many knots as points plus order: 4 knots at order 2 mean 2
        // points along U, which leaves 2 along V of the 4 in total.
        ASSERT_EQ(plane->KnotCountU(), 4);
        EXPECT_EQ(plane->KnotsU()[3], 1.0);
        EXPECT_EQ(plane->MultiplicitiesV()[1], 1);

        FbxNurbsSurface* surface = Read<FbxNurbsSurface, SurfaceNurbsSurfaceV6>("Surface", &ok);
        EXPECT_TRUE(ok) << Status().Message().Text();
        // "closed" and "OPEN": letter case is ignored.
        EXPECT_EQ(surface->GetUType(), FbxNurbsParameters::eClosed);
        EXPECT_EQ(surface->GetVType(), FbxNurbsParameters::eOpen);
        ASSERT_EQ(surface->KnotCountU(), 5);
        EXPECT_EQ(surface->KnotsU()[2], 0.5);
        EXPECT_TRUE(surface->NormalsFlipped());

        FbxNurbsCurve* curve = Read<FbxNurbsCurve, SurfaceCurveV6>("Curve", &ok);
        EXPECT_TRUE(ok) << Status().Message().Text();
        EXPECT_EQ(curve->GetForm(), 0);
        EXPECT_EQ(curve->GetOrder(), 2);
        EXPECT_EQ(curve->GetDimension(), 3);
        EXPECT_TRUE(curve->IsRational());
        ASSERT_EQ(curve->ControlPointCount(), 3);
        EXPECT_EQ(curve->ControlPoints()[2][0], 2.0);
        // The same sum as for the NURBS above: 3 points plus order 2 make 5 knots.
        ASSERT_EQ(curve->KnotCount(), 5);
        EXPECT_EQ(curve->Knots()[2], 0.5);

        // "bspline" is known whatever its case; "Linear" is not a basis.
        FbxPatch* patch = Read<FbxPatch, SurfacePatchV6>("Patch", &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(patch->GetUType(), 3);
        // An unknown basis word does not refuse a patch: the read succeeds and V ends as type 4,
        // while an unknown form word makes a NURBS or curve read fail.
        EXPECT_EQ(patch->GetVType(), 4);
        EXPECT_EQ(patch->GetDisplayMode(), 2);
        EXPECT_EQ(patch->GetUStep(), 7);
        EXPECT_TRUE(patch->GetUClosed());
        EXPECT_FALSE(patch->GetVClosed());
        // The two U caps differ on purpose of the check: a reader that swapped bottom and top
        // would fail on both lines.
        EXPECT_FALSE(patch->GetUCappedBottom());
        EXPECT_TRUE(patch->GetUCappedTop());
        EXPECT_TRUE(patch->GetVCappedBottom());
        ASSERT_EQ(patch->ControlPointCount(), 4);
        EXPECT_EQ(patch->ControlPoints()[3][0], 1.0);
        EXPECT_EQ(patch->ControlPoints()[3][2], 0.0);
        EXPECT_EQ(patch->ControlPoints()[3][3], 1.0);
    }
}

TEST_F(FbxLegacySurfaceSectionsTest, BrokenSurfacesAreRefusedWithTheirKindsMessages) {
    const SurfaceReadCall nurbs6 = &SurfaceCreateAndRead<FbxNurbs, SurfaceNurbsV6>;
    const SurfaceReadCall nurbs5 = &SurfaceCreateAndRead<FbxNurbs, ReadLegacyNurbsV5>;
    const SurfaceReadCall surface6 = &SurfaceCreateAndRead<FbxNurbsSurface, SurfaceNurbsSurfaceV6>;
    const SurfaceReadCall curve6 = &SurfaceCreateAndRead<FbxNurbsCurve, SurfaceCurveV6>;
    // Some records are read by both NURBS readers, as the status depends on the reader: "BadForm"
    // gives code 1 in FBX 6 and code 3 in FBX 5. The knot rules differ as well. The FBX 6 NURBS
    // reader refuses too few knots but accepts extra ones, while the NURBS surface reader and the
    // FBX 5 reader also refuse extra ones.
    const SurfaceRefusal cases[] = {
        {"ZeroWeight", nurbs6, 1, "[Nurbs] Invalid ControlPoint Weight component value"},
        {"BadForm", nurbs6, 1, "[Nurbs] Unknown U Type"},
        {"ShortKnots", nurbs6, 1, "[Nurbs] Bad number of elements in array (V Knot)"},
        {"BadMultiplicity", nurbs6, 1, "[Nurbs] Bad number of elements in array (Multiplicity V)"},
        {"SurfaceExtraKnots", surface6, 1, "[NurbsSurface] Bad number of elements in array (U Knot)"},
        {"BadCurve", curve6, 1, "[NurbsCurve] Unknown Type"},
        {"ZeroWeightCurve", curve6, 1, "[NurbsCurve] Invalid ControlPoint Weight component value"},
        {"OddCurve", curve6, 1, "[NurbsCurve] Bad number of elements in array (ControlPoints)"},
        {"BadForm", nurbs5, 3, "Type of nurb unknown"},
        {"ZeroWeight", nurbs5, 1, "Weight must be greater than 0 (invalid data)"},
        {"OldExtraKnots", nurbs5, 1, "U knot vector definition error (wrong number of data)"},
        {"BadMultiplicity", nurbs5, 1, "Multiplicity V definition error (wrong number of data)"},
    };
    for (const char* fixture : kSurfaces6Files) {
        mV6.reset();
        OpenObjects(fixture);
        for (const SurfaceRefusal& refusal : cases) {
            SCOPED_TRACE(std::string(fixture) + " " + refusal.name);
            // Even a refused read yields an object, because it is created before its fields are
            // read; null here would mean that the record was not found.
            EXPECT_NE(ExpectRefused(refusal), nullptr);
        }
        // A refused form still leaves the points sized from "Dimensions" with form 0,
        // and a zero weight still reads every point.
        bool ok = true;
        // These reads create fresh geometries from records already refused in the table, so the
        // flag is not checked again and only the remaining contents matter.
        FbxNurbs* badForm = Read<FbxNurbs, SurfaceNurbsV6>("BadForm", &ok);
        EXPECT_EQ(badForm->GetUType(), 0);
        EXPECT_EQ(badForm->ControlPointCount(), 4);
        FbxNurbs* zero = Read<FbxNurbs, SurfaceNurbsV6>("ZeroWeight", &ok);
        EXPECT_EQ(zero->ControlPoints()[3][3], 1.0);
        // A refused curve form skips the points and knots.
        FbxNurbsCurve* badCurve = Read<FbxNurbsCurve, SurfaceCurveV6>("BadCurve", &ok);
        EXPECT_EQ(badCurve->ControlPointCount(), 0);
    }
}

// Counts and orders far past what the file holds size nothing (ASan would see a
// gigabyte request); they fail with the kind's code-1 message.
TEST_F(FbxLegacySurfaceSectionsTest, HostileCountsAndOrdersAllocateNothing) {
    const SurfaceReadCall nurbs6 = &SurfaceCreateAndRead<FbxNurbs, SurfaceNurbsV6>;
    const SurfaceReadCall nurbs5 = &SurfaceCreateAndRead<FbxNurbs, ReadLegacyNurbsV5>;
    // An oversized order is reported through the control point message, not a knot message, in the
    // NURBS and curve readers alike. The same record is given to the FBX 5 and FBX 6 readers where
    // both exist, since each has to bound the counts itself.
    const SurfaceRefusal cases[] = {
        {"Huge", nurbs6, 1, "[Nurbs] Unknown ControlPoints Type"},
        {"Negative", nurbs6, 1, "[Nurbs] Unknown ControlPoints Type"},
        {"HugeOrder", nurbs6, 1, "[Nurbs] Unknown ControlPoints Type"},
        {"Huge", nurbs5, 1, "Control point definition error (wrong number of data)"},
        {"HugeOrder", nurbs5, 1, "Control point definition error (wrong number of data)"},
        {"HugeOrderCurve", &SurfaceCreateAndRead<FbxNurbsCurve, SurfaceCurveV6>, 1,
         "[NurbsCurve] Bad number of elements in array (ControlPoints)"},
        {"HugePatch", &SurfaceCreateAndRead<FbxPatch, SurfacePatchV6>, 1,
         "[Patch] Bad number of elements in array (ControlPoints)"},
        {"HugePatch", &SurfaceCreateAndRead<FbxPatch, ReadLegacyPatchV5>, 1,
         "[Patch] Bad number of elements in array (ControlPoints)"},
    };
    for (const char* fixture : kSurfaces6Files) {
        mV6.reset();
        OpenObjects(fixture);
        for (const SurfaceRefusal& refusal : cases) {
            SCOPED_TRACE(std::string(fixture) + " " + refusal.name);
            FbxGeometry* geometry = ExpectRefused(refusal);
            ASSERT_NE(geometry, nullptr);
            // A count of zero shows that the size claimed by the file was not applied before the
            // read failed.
            EXPECT_EQ(geometry->ControlPointCount(), 0);
        }
        bool ok = false;
        FbxSubDiv* subdiv = Read<FbxSubDiv, ReadLegacySubDivV6>("SubHuge", &ok);
        EXPECT_TRUE(ok);
        // Unlike the records above, this one is not refused: the read succeeds, and the number of
        // level meshes is held to 16 at most.
        EXPECT_LE(subdiv->LevelMeshCount(), 16);
    }
}

TEST_F(FbxLegacySurfaceSectionsTest, Fbx5ClosedMeansPeriodicBeforeVersion101) {
    // One number form is enough here, as the test is about what the form word means and not how
    // the numbers are stored.
    OpenObjects(kSurfaces6Files[0]);
    bool ok = false;
    FbxNurbs* old = Read<FbxNurbs, ReadLegacyNurbsV5>("Old100", &ok);
    EXPECT_TRUE(ok) << Status().Message().Text();
    // "Old100" and "Old101" fall on either side of the version limit, so the pair pins the exact
    // step: periodic for the first, closed for the second, in both directions.
    EXPECT_EQ(old->GetUType(), FbxNurbsParameters::ePeriodic);
    EXPECT_EQ(old->GetVType(), FbxNurbsParameters::ePeriodic);
    FbxNurbs* newer = Read<FbxNurbs, ReadLegacyNurbsV5>("Old101", &ok);
    EXPECT_TRUE(ok) << Status().Message().Text();
    EXPECT_EQ(newer->GetUType(), FbxNurbsParameters::eClosed);
    EXPECT_EQ(newer->GetVType(), FbxNurbsParameters::eClosed);
    // FBX 5 patches read as FBX 6 ones.
    FbxPatch* patch = Read<FbxPatch, ReadLegacyPatchV5>("Patch", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(patch->GetUType(), 3);
    EXPECT_EQ(patch->ControlPointCount(), 4);
}

TEST_F(FbxLegacySurfaceSectionsTest, TrimmedSurfacesBoundariesAndSubdivisions) {
    // Uses the ascii fixture alone, the last entry of the list.
    OpenObjects(kSurfaces6Files[2]);
    bool ok = false;
    FbxTrimNurbsSurface* trim = Read<FbxTrimNurbsSurface, ReadLegacyTrimNurbsSurfaceV6>("Trim", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(trim->NormalsFlipped());
    // Without "FlipNormals" a trimmed surface is refused.
    Read<FbxTrimNurbsSurface, ReadLegacyTrimNurbsSurfaceV6>("TrimNoFlip", &ok);
    // The flag is still true from the trimmed surface read before, so false here must come from
    // this read.
    EXPECT_FALSE(ok);
    Read<FbxBoundary, ReadLegacyBoundaryV6>("Edge", &ok);
    EXPECT_TRUE(ok);
    FbxSubDiv* subdiv = Read<FbxSubDiv, ReadLegacySubDivV6>("Sub", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(subdiv->LevelCount(), 3);
    // Three levels give three level meshes, well under the bound of 16 checked for "SubHuge".
    EXPECT_EQ(subdiv->LevelMeshCount(), 3);
    EXPECT_EQ(subdiv->FirstLevelSetting(), 0);
    EXPECT_EQ(subdiv->SecondLevelSetting(), 3);
    EXPECT_EQ(subdiv->CurrentLevel(), 1);
    EXPECT_EQ(subdiv->Smoothness(), 2);
    // A surface without the flag reads it as false.
    FbxNurbsSurface* plain = Read<FbxNurbsSurface, SurfaceNurbsSurfaceV6>("SurfaceNoFlip", &ok);
    // The missing flag is no error for this kind, while the same omission refuses a trimmed
    // surface, so the two readers cannot share one rule for it.
    EXPECT_TRUE(ok);
    EXPECT_FALSE(plain->NormalsFlipped());
}

TEST_F(FbxLegacySurfaceSectionsTest, OldSurfaceLayersBecomeOneForTheWholeSurface) {
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "Old");
    // The layer has to be appended first, since the next line fetches it by index.
    nurbs->AppendLayer();
    FbxGeometryLayer* layer = nurbs->LayerAt(0);
    FbxLayerChannelMaterial* materials = FbxLayerChannelMaterial::CreateMaterial(nurbs, "");
    FbxLayerChannelTexture* textures = FbxLayerChannelTexture::CreateTexture(nurbs, "");
    // The channels start by polygon, and the materials indexed, so that the modes expected after
    // the call can only come from the call itself.
    materials->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    materials->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    textures->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    layer->SetMaterialChannel(materials);
    layer->SetTextureChannel(FbxLayerKind::eDiffuseTexture, textures);
    EXPECT_TRUE(FinishLegacyOldSurfaceLayersV5(*nurbs));
    // One layer went in and two come out, so the count grows by one, just as the bare patch below
    // goes from 0 to 1. The channels are changed in place, which is why the pointers taken before
    // the call show the new modes.
    EXPECT_EQ(nurbs->LayerCount(), 2);
    EXPECT_EQ(materials->GetMappingMode(), FbxLayerMappingMode::eAllSame);
    EXPECT_EQ(materials->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    EXPECT_EQ(textures->GetMappingMode(), FbxLayerMappingMode::eAllSame);
    // A surface without layers gets its one empty layer.
    FbxPatch* patch = FbxPatch::Create(mManager, "Bare");
    EXPECT_TRUE(FinishLegacyOldSurfaceLayersV5(*patch));
    EXPECT_EQ(patch->LayerCount(), 1);
}

}  // namespace
}  // namespace vuvuvu::testing

namespace vuvuvu::testing {
namespace {

// Searches the scene's source objects for an exact, case-sensitive name. The class is not looked
// at, so a match proves that an object of that name is present, not which kind it is.
bool SurfaceSceneHas(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < scene.GetSourceObjectCount(); ++i) {
        if (std::strcmp(scene.GetSourceObject(i)->GetName(), name) == 0) return true;
    }
    return false;
}

// The FBX 6 dispatch sends each surface subtype to its reader; a refused body leaves
// no object in the scene, and the read goes on.
TEST_F(FbxLegacyReaderTest, SurfaceRowsKeepSoundSurfacesAndDropRefusedOnes) {
    FbxScene* scene = FbxScene::Create(mManager, "");
    ASSERT_TRUE(V6().FileOpen(FixturePath("surfacescene6_6100.fbx").c_str()));
    // The read as a whole must succeed although the file holds records that are refused, so a bad
    // surface costs only its own object.
    ASSERT_TRUE(V6().Read(scene)) << Status().MessageText();
    for (const char* kept : {"Plane", "Surface", "Curve", "Patch", "Trim", "Edge", "Sub"})
        EXPECT_TRUE(SurfaceSceneHas(*scene, kept)) << kept;
    // Covers several causes of refusal: an unknown form on a surface and on a curve, oversized
    // counts, and a trimmed surface without its flag.
    for (const char* dropped : {"BadForm", "Huge", "BadCurve", "TrimNoFlip"})
        EXPECT_FALSE(SurfaceSceneHas(*scene, dropped)) << dropped;
}

}  // namespace
}  // namespace vuvuvu::testing
