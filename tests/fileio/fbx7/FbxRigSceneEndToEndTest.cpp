// One scene with a character, a bind pose, two constraints and a container, read
// whole from the fixture writer's binary and text files and from the copies the
// library's own field writer makes of the binary one: every form gives the same
// scene, and that scene is the one the fixture describes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "FbxFieldFileCopy.h"
#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/rigging/FbxCharacter.h"
#include "vuvuvu/rigging/FbxConstraint.h"
#include "vuvuvu/rigging/FbxConstraintKinds.h"
#include "vuvuvu/rigging/FbxContainer.h"
#include "vuvuvu/rigging/FbxContainerTemplate.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::fbx7_rig_scene_test {

using testing::FixturePath;
using testing::WriteFieldFileCopy;
namespace fs = std::filesystem;

// Ids of the fixture's objects.
constexpr int64_t kHips = 10, kSpine = 11, kTarget = 12, kFollower = 13;
// These are the ids stored in the file itself, so the same constants find the same objects in each
// form that is read.
constexpr int64_t kCharacter = 20, kPose = 30, kPosition = 40, kParent = 41, kContainer = 50;

// Binary mode keeps line endings untranslated, so the size of the result is the size on disk. A
// file that cannot be opened gives an empty string rather than an error.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Prints X, Y and Z and drops the fourth component. The stream's default six significant digits
// hide tiny differences in large values, so 45.0000001 prints as 45, but a stray 1e-15 in place of
// zero still prints and would break a comparison.
std::ostream& operator<<(std::ostream& out, const FbxVec4& v) {
    return out << '(' << v.X() << ' ' << v.Y() << ' ' << v.Z() << ')';
}

// A dash stands for a null object, so a lost link shows up in the text instead of crashing the
// description.
const char* NameOf(const FbxObject* object) {
    return object ? object->GetName() : "-";
}

class FbxRigSceneEndToEndTest : public testing::FbxReaderV7Test {
protected:
    // The whole read, as the importer runs it.
    void ReadScene(const std::string& path) {
        // Tears down the manager, so object pointers kept from an earlier read are dead after this
        // line. Only text from Describe may be carried from one read to the next.
        Renew();
        mImporter->SetIOSettings(mSettings);
        // This reader replaces the one SetUp made. The settings are put on the importer before it
        // is constructed, and not on the reader directly as SetUp does.
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        // A failed ASSERT returns from this function only; the test body carries on with its next
        // statement.
        ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) << Status().MessageText();
        ASSERT_TRUE(mReader->GetReadOptions(true));
        ASSERT_TRUE(mReader->Read(mScene)) << Status().MessageText();
    }

    // Looks the id up in the current reader, so it works only while that reader lives. The IsA
    // check guards the static cast: an unknown id or an object of another class both give null.
    template <typename T>
    T* ObjectOf(int64_t id) const {
        FbxObject* object = mReader->FindObjectById(id);
        return object && object->IsA(T::ClassId) ? static_cast<T*>(object) : nullptr;
    }

    // What the scene holds of the rig, as text, so two reads compare at once and a
    // difference shows where it is.
    std::string Describe() const {
        std::ostringstream out;
        // The fixed id list sets the order of the lines, so the order in which a form stores its
        // objects cannot change the text. A missing node prints as "node 10 - parent -".
        for (int64_t id : {kHips, kSpine, kTarget, kFollower}) {
            const FbxNode* node = ObjectOf<FbxNode>(id);
            out << "node " << id << ' ' << NameOf(node) << " parent "
                << NameOf(node ? node->GetParent() : nullptr) << '\n';
        }
        DescribeCharacter(out);
        if (const FbxPose* pose = ObjectOf<FbxPose>(kPose)) {
            out << "pose " << pose->GetName() << " bind " << pose->IsBindPose() << '\n';
            for (int32_t i = 0; i < pose->EntryCount(); ++i) {
                out << "  " << NameOf(pose->NodeAt(i)) << ':';
                const FbxAffineMatrix& m = pose->GetMatrix(i);
                // The first three rows carry the axes and the last the translation: Spine's (0 1
                // 0) (-1 0 0) (0 0 1) is a quarter turn about Z, placed at (0 100 5).
                for (int32_t row = 0; row < 4; ++row) out << ' ' << m.RowAt(row);
                out << '\n';
            }
        } else {
            out << "no pose\n";
        }
        for (int64_t id : {kPosition, kParent}) {
            const FbxConstraint* constraint = ObjectOf<FbxConstraint>(id);
            if (!constraint) {
                out << "no constraint " << id << '\n';
                continue;
            }
            // Set beforehand because the result of the typed read below is not checked.
            double weight = 0.0;
            constraint->Weight().GetValueTyped(&weight, FbxValueType::Number);
            out << "constraint " << constraint->GetName() << " kind " << int32_t(constraint->ConstraintKind())
                << " weight " << weight << " constrained " << NameOf(constraint->ConstrainedObject())
                << " sources";
            for (int32_t i = 0; i < constraint->SourceCount(); ++i)
                out << ' ' << NameOf(constraint->SourceAt(i));
            out << '\n';
        }
        // The offsets belong to a constraint and source pair, so the target node is passed as the
        // key to fetch them.
        if (const auto* parent = ObjectOf<FbxConstraintParent>(kParent)) {
            const FbxObject* target = ObjectOf<FbxNode>(kTarget);
            out << "  offsets " << parent->SourceRotationOffset(target) << ' '
                << parent->SourceTranslationOffset(target) << '\n';
        }
        DescribeContainer(out);
        return out.str();
    }

    void DescribeCharacter(std::ostringstream& out) const {
        FbxCharacter* character = ObjectOf<FbxCharacter>(kCharacter);
        if (!character) {
            out << "no character\n";
            return;
        }
        bool locked = false;
        const FbxPropertyRef lock =
            character->RootProperty().FindChildByName("LockXForm", FbxNameMatch::eExact);
        // A missing property leaves the flag false, so the text shows "lock 0" both for an absent
        // property and for one that is off.
        if (lock.IsValid()) lock.GetValueTyped(&locked, FbxValueType::Bool);
        out << "character " << character->GetName() << " version " << character->Version() << " lock "
            << locked << '\n';
        for (const char* part : {"Hips", "Spine"}) {
            FbxCharacterNodeGroup group{};
            int32_t index = 0;
            // The part name is turned into a group and an index, and those into the id under which
            // the character keeps its link. A part that fails at either step writes no line, which
            // the comparison then shows as a difference.
            if (!FbxCharacter::FindNodeByName(part, false, group, index)) continue;
            const FbxCharacterLink* link = character->LinkRecordAt(FbxCharacter::GroupNodeId(group, index));
            if (!link) continue;
            out << "  " << part << " node " << NameOf(link->node) << " t " << link->translationOffset << " r "
                << link->rotationOffset << " s " << link->scaleOffset << " space " << link->hasRotationSpace;
            // These fields are printed only when the link has a rotation space; for Hips the line
            // ends at "space 0".
            if (link->hasRotationSpace) {
                bool x = false, y = false, z = false;
                out << " pre " << link->preRotation << " post " << link->postRotation << " axis "
                    << link->axisLength << " order " << link->rotationOrder << " min "
                    << link->rotationLimits.MinVector() << " max " << link->rotationLimits.MaxVector();
                // The three flags are reused for both calls, so the minimum ones must be printed
                // before the maximum ones are fetched. "minOn 100" means that only X has an active
                // lower limit.
                link->rotationLimits.MinAxisFlags(x, y, z);
                out << " minOn " << x << y << z;
                link->rotationLimits.MaxAxisFlags(x, y, z);
                out << " maxOn " << x << y << z;
            }
            out << '\n';
        }
        // The reference link has an id of its own and is fetched directly, without the name lookup
        // used for the body parts.
        if (const FbxCharacterLink* reference = character->LinkRecordAt(kFbxCharacterReferenceLink))
            out << "  reference t " << reference->translationOffset << '\n';
    }

    // The template files are named by the file read; their names and bytes are not.
    void DescribeContainer(std::ostringstream& out) const {
        const FbxContainer* container = ObjectOf<FbxContainer>(kContainer);
        if (!container) {
            out << "no container\n";
            return;
        }
        out << "container " << container->GetName() << " template "
            << container->TemplateName().GetStringValue().Text() << " members";
        for (int32_t i = 0; i < container->GetSourceObjectCount(); ++i) {
            const FbxObject* member = container->GetSourceObject(i);
            // Source objects of other classes are passed over; nodes keep their connection order,
            // so a reordering counts as a difference.
            if (member->IsA(FbxNode::ClassId)) out << ' ' << member->GetName();
        }
        out << '\n';
        const FbxContainerTemplate* containerTemplate = container->GetTemplate();
        if (!containerTemplate) return;
        const fs::path path(containerTemplate->ContainerTemplatePath().GetStringValue().Text());
        // Only the file name is printed, because the folder may differ between forms. The size
        // comes from reading the file on disk, so a template that was not written out shows as
        // "bytes 0".
        out << "  file " << path.filename().string() << " bytes " << ReadWholeFile(path.string()).size();
        out << " extended " << containerTemplate->GetExtendTemplateCount();
        for (int32_t i = 0; i < containerTemplate->GetExtendTemplateCount(); ++i)
            out << ' ' << containerTemplate->GetExtendTemplateName(i).Text();
        out << '\n';
    }
};

// The binary fixture is first checked against literal values, then its description becomes the
// standard for the other forms. Without the literal checks, a mistake shared by all forms would
// pass.
TEST_F(FbxRigSceneEndToEndTest, EveryFormReadsTheSameRig) {
    const std::string binary = FixturePath("rigscene7_7500.fbx");
    ReadScene(binary);
    const std::string expected = Describe();

    // The scene the fixture describes.
    EXPECT_NE(expected.find("node 11 Spine parent Hips"), std::string::npos) << expected;
    // The search is for a fragment, so the version and lock that follow the name are not pinned
    // here; they are only compared between forms.
    EXPECT_NE(expected.find("character Hero"), std::string::npos) << expected;
    EXPECT_NE(expected.find("Hips node Hips t (1 2 3) r (0 0 0) s (1 2 1) space 0"), std::string::npos)
        << expected;
    EXPECT_NE(
        expected.find("Spine node Spine t (0 0 0) r (0 0 45) s (1 1 1) space 1 pre (1 2 3) post (4 5 6) "
                      "axis 12.5 order 2 min (-10 -20 -30) max (10 20 30) minOn 100 maxOn 001"),
        std::string::npos)
        << expected;
    EXPECT_NE(expected.find("reference t (7 0 0)"), std::string::npos) << expected;
    // The line breaks in the fragment also pin the order of the entries, with Spine directly after
    // Hips.
    EXPECT_NE(expected.find("pose Bind bind 1\n  Hips: (1 0 0) (0 1 0) (0 0 1) (0 90 0)\n"
                            "  Spine: (0 1 0) (-1 0 0) (0 0 1) (0 100 5)\n"),
              std::string::npos)
        << expected;
    EXPECT_NE(expected.find("constraint Pos kind 1 weight 75 constrained Follower sources Target"),
              std::string::npos)
        << expected;
    EXPECT_NE(expected.find("constraint Par kind 4 weight 100 constrained Follower sources Target\n"
                            "  offsets (10 20 30) (1 2 3)"),
              std::string::npos)
        << expected;
    EXPECT_NE(expected.find("container Box template a.b.Rig members Hips Spine\n"
                            "  file Rig.template bytes 112 extended 1 a.b.Base"),
              std::string::npos)
        << expected;

    // Both library copies are written while this array is built, before the loop reads any form.
    // The last argument picks binary or text.
    const std::string forms[][2] = {
        {"fixture text", FixturePath("rigscene7_ascii_7500.fbx")},
        {"library binary", WriteFieldFileCopy("rigscene7_7500.fbx", "rigscene7_copy_7500.fbx", 7500, true)},
        {"library text",
         WriteFieldFileCopy("rigscene7_7500.fbx", "rigscene7_copy_ascii_7500.fbx", 7500, false)},
    };
    for (const auto& form : forms) {
        // Names the form in any failure during this pass, including those raised inside ReadScene.
        SCOPED_TRACE(form[0]);
        ReadScene(form[1]);
        EXPECT_EQ(Describe(), expected);
    }
}

}  // namespace vuvuvu::fbx7_rig_scene_test
