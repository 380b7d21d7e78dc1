// The option groups of the formats other than FBX, as every new settings object
// holds them, checked against their tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxOptionTableExpect.h"
#include "vuvuvu/base/time/FbxTimeMode.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::format_options_test {

using namespace option_table_expect;
using K = OptionKind;
// Y and N fill the three flag columns that close every row of the table below, so that a row still
// fits on one or two lines.
constexpr bool Y = true;
constexpr bool N = false;
constexpr uint32_t kHidden = eFbxOptionHidden;

// Each row gives an option's path, label, kind, type name, number value, text value and three
// flags, with extra option flags as an optional last column that just the Dxf and Collada groups
// use. A group row has nullptr for its type name. The middle flag is N on group rows of the
// Acclaim, Biovision and MotionAnalysis formats, while the options below those groups hold Y. The
// export MotionFrameRate has no row, because its value comes from the default time mode and is
// checked by a test of its own.
const OptionRowExpectation kRows[] = {
    {"Import|AdvOptGrp|FileFormat|Motion_Base", "Motion_Base", K::eGroup, nullptr, 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart", "Frame Start", K::eTime, "Time", 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", "Frame Count", K::eInteger, "Integer", 0, "",
     Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", "Frame Rate", K::eNumber, "Number", 0.0, "",
     Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix", "Actor Prefix", K::eBool, "Bool", 1, "", Y,
     Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames", "Rename Duplicate Names", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded", "Exact Zero As Occluded", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos",
     "Set Occluded To Last Valid Pos", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments", "As Optical Segments", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned", "ASF Scene Owned", K::eBool, "Bool", 1,
     "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionUpAxisUsedInFile", "Up Axis Used in File", K::eInteger,
     "Integer", 3, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base", "Motion_Base", K::eGroup, nullptr, 0, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", "Frame Start", K::eTime, "Time", 0, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", "Frame Count", K::eInteger, "Integer", 0, "",
     Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition", "From Global Position", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData", "Gaps As Valid Data", K::eBool, "Bool",
     0, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat", "C3d Real Format", K::eBool, "Bool", 0,
     "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned", "ASF Scene Owned", K::eBool, "Bool", 1,
     "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC", "Acclaim .amc", K::eGroup, nullptr, 0, "", Y, N, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionCreateReferenceNode", "Create reference node", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionDummyNodes", "Dummy nodes", K::eBool, "Bool", 1, "", Y, Y,
     Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_AMC|MotionLimits", "Limits", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF", "Acclaim .asf", K::eGroup, nullptr, 0, "", Y, N, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseTInOffset", "Rename Base T in Offset", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionBaseRInPrerotation", "Rename Base R in Prerotation",
     K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC", "Acclaim .amc", K::eGroup, nullptr, 0, "", Y, N, Y},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionTranslation", "Translation", K::eBool, "Bool", 1, "", Y,
     Y, Y},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionFrameRateUsed", "Frame rate used", K::eBool, "Bool", 1,
     "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Acclaim_ASF|MotionFrameRange", "Frame range", K::eBool, "Bool", 1, "", Y, Y,
     Y},
    {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionWriteDefaultAsBaseTR", "Write default as base TR",
     K::eBool, "Bool", 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH", "Biovision .bvh", K::eGroup, nullptr, 0, "", Y, N, Y},
    {"Import|AdvOptGrp|FileFormat|Biovision_BVH|MotionCreateReferenceNode", "Create Reference Node", K::eBool,
     "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", "Translation", K::eBool, "Bool", 1, "", Y,
     Y, Y},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR", "Motionanalysis .htr", K::eGroup, nullptr, 0, "", Y, N,
     Y},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation",
     "Rename Base R in Prerotation", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|MotionAnalysis_HTR", "Motionanalysis .htr", K::eGroup, nullptr, 0, "", Y, N,
     Y},
    {"Import|AdvOptGrp|FileFormat|MotionAnalysis_TRC", "Motionanalysis .trc", K::eGroup, nullptr, 0, "", Y, N,
     Y},
    {"Export|AdvOptGrp|FileFormat|MotionAnalysis_TRC", "Motionanalysis .trc", K::eGroup, nullptr, 0, "", Y, N,
     Y},
    {"Import|AdvOptGrp|FileFormat|Obj", "Obj", K::eGroup, nullptr, 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", "Reference Node", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Obj|Triangulate", "Triangulate", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Obj|Deformation", "Deformation", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|FileFormat|Obj|UseDissolveFactor", "UseDissolveFactor", K::eBool, "Bool", 0, "", Y, Y,
     Y},
    {"Import|AdvOptGrp|FileFormat|Max_3ds", "3DS", K::eGroup, nullptr, 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Max_3ds|ReferenceNode", "Reference node", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Max_3ds|AmbientLight", "Ambien light", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Max_3ds|Rescaling", "Rescaling light", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|FileFormat|Max_3ds|Smoothgroup", "Smoothgroup", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|Dxf", "Dxf", K::eGroup, nullptr, 0, "", Y, Y, Y, kHidden},
    {"Import|AdvOptGrp|Dxf|WeldVertices", "Weld Vertices", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Import|AdvOptGrp|Dxf|ObjectDerivation", "Object Derivation", K::eEnum, "Enum", 0, "", Y, Y, Y},
    {"Import|AdvOptGrp|Dxf|ReferenceNode", "Reference Node", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|Dxf", "Dxf", K::eGroup, nullptr, 0, "", Y, Y, Y, kHidden},
    {"Export|AdvOptGrp|Dxf|Deformation", "Deformed Models", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|Dxf|Triangulate", "Triangulate", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|Collada", "Collada", K::eGroup, nullptr, 0, "", Y, Y, Y, kHidden},
    {"Export|AdvOptGrp|Collada|Triangulate", "Triangulate", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|Collada|SingleMatrix", "Single Matrix", K::eBool, "Bool", 1, "", Y, Y, Y},
    {"Export|AdvOptGrp|Collada|FrameRate", "Frame Rate", K::eNumber, "Number", 30.0, "", Y, Y, Y},
};

// Walks the direct children from sibling to sibling and goes on after a match, so a second child
// of the same name is counted too. A lookup by path answers with one property and could not show
// such a duplicate. Deeper levels are not searched, and the answer is 0 when no child has the
// name.
int32_t CountChildrenNamed(const FbxPropertyRef& group, const char* name) {
    int32_t count = 0;
    for (FbxPropertyRef child = group.GetFirstChild(); child.IsValid(); child = child.GetNextSibling()) {
        // Making a std::string of the child's name compares the characters, where == on two C
        // strings would compare their addresses.
        if (std::string(child.GetNameText()) == name) ++count;
    }
    return count;
}

using FbxFormatOptionsTest = SettingsFixture;

// Checks a new settings object against the whole table, then the two things the rows have no
// column for or do not spell out: the items of the one enum option, and that the Obj group is not
// hidden as the Dxf group is.
TEST_F(FbxFormatOptionsTest, EveryFormatOptionMatchesItsRow) {
    for (const OptionRowExpectation& row : kRows) ExpectOptionRow(*mSettings, row);
    const FbxPropertyRef derivation = mSettings->FindOption("Import|AdvOptGrp|Dxf|ObjectDerivation");
    // The count is asserted before items 0 and 2 are read, so a shorter list ends the test here
    // instead of being read past its end.
    ASSERT_EQ(derivation.GetEnumCount(), 3);
    EXPECT_STREQ(derivation.GetEnumItem(0), "By layer");
    EXPECT_STREQ(derivation.GetEnumItem(2), "By block");
    // The not-saved flag is the motion formats' groups', not their options'.
    EXPECT_FALSE(mSettings->FindOption("Import|AdvOptGrp|FileFormat|Obj").TestFlag(eFbxOptionHidden));
}

// Several motion formats need the same Motion_Base group, so their fill functions must accept one
// that already exists. The test counts the group on both sides, then changes one value and runs
// two fills again: the value survives only if the fills keep the option they find.
TEST_F(FbxFormatOptionsTest, MotionBaseIsMadeOnceAndKeptByTheLaterFormats) {
    for (const char* side : {"Import|AdvOptGrp|FileFormat", "Export|AdvOptGrp|FileFormat"}) {
        EXPECT_EQ(CountChildrenNamed(mSettings->FindOption(side), "Motion_Base"), 1) << side;
    }
    // The table gives this option 3 and the read below falls back to 0. The value 1 differs from
    // both, so neither a reset option nor a missing one can pass for a kept one.
    ASSERT_TRUE(mSettings->SetIntOption("Import|AdvOptGrp|FileFormat|Motion_Base|MotionUpAxisUsedInFile", 1));
    // Both fills have already run once, when the settings object was made, so here they meet a
    // complete group holding a changed value.
    FbxBuiltInFormats::FillAmcImportOptions(*mSettings);
    FbxBuiltInFormats::FillMotionImportOptions(*mSettings);
    EXPECT_EQ(mSettings->GetIntOption("Import|AdvOptGrp|FileFormat|Motion_Base|MotionUpAxisUsedInFile", 0),
              1);
}

// The rate is checked twice on purpose. The first comparison ties it to whatever the default time
// mode gives, and the second pins that rate to 30.0, so a change of the default mode is noticed
// even when option and mode still agree. The fallback of -1.0 is no frame rate, so a missing
// option fails both.
TEST_F(FbxFormatOptionsTest, TheExportFrameRateIsTheDefaultTimeModes) {
    EXPECT_DOUBLE_EQ(
        mSettings->GetDoubleOption("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", -1.0),
        FbxTimeModeFrameRate(FbxGetDefaultTimeMode()));
    EXPECT_DOUBLE_EQ(
        mSettings->GetDoubleOption("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", -1.0), 30.0);
}

// Shows what the import fills do when their parent group is gone. The object is created complete,
// loses its import FileFormat and Dxf groups, and is then handed to nine fills. Dxf lies directly
// below AdvOptGrp, which is still there, so its fill can make the group again. The others work
// below FileFormat and must neither make that group nor fail without it.
TEST_F(FbxFormatOptionsTest, WithoutTheImportFileFormatGroupOnlyTheDxfGroupIsMade) {
    FbxIOSettings* bare = FbxIOSettings::Create(mManager, "bare");
    for (const char* path : {"Import|AdvOptGrp|FileFormat", "Import|AdvOptGrp|Dxf"}) {
        const FbxPropertyRef group = bare->FindOption(path);
        // The option UI records go first, while the group can still be walked to reach them; the
        // next line destroys the group.
        FbxIOOptionTree::ReleaseOptionUis(group);
        // If a group stayed, its options would still be found below and the checks would prove
        // nothing, so a failure here ends the test.
        ASSERT_TRUE(group.DisconnectAllAndDestroy());
    }

    // The fills share one signature, which lets the braced list deduce a single function pointer
    // type; a fill with other parameters would not compile in this loop.
    for (auto fill : {FbxBuiltInFormats::FillBvhImportOptions, FbxBuiltInFormats::FillHtrImportOptions,
                      FbxBuiltInFormats::FillTrcImportOptions, FbxBuiltInFormats::FillAsfImportOptions,
                      FbxBuiltInFormats::FillAmcImportOptions, FbxBuiltInFormats::FillMotionImportOptions,
                      FbxBuiltInFormats::FillObjImportOptions, FbxBuiltInFormats::Fill3dsImportOptions,
                      FbxBuiltInFormats::FillDxfImportOptions}) {
        fill(*bare);
    }
    EXPECT_FALSE(bare->FindOption("Import|AdvOptGrp|FileFormat").IsValid());
    EXPECT_TRUE(bare->FindOption("Import|AdvOptGrp|Dxf|WeldVertices").IsValid());
    // The export side is untouched by any of it.
    EXPECT_TRUE(bare->FindOption("Export|AdvOptGrp|FileFormat|Motion_Base").IsValid());
}

}  // namespace vuvuvu::format_options_test
