// The rows of the FBX 6 object dispatch whose body readers are still to come, in a
// scene and in a document that is no scene: a pending row leaves no object and no
// name, and scene-only rows in other documents are ignored or created by class.

#include <cstring>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/FbxLegacyObjects.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

bool LegacyDispatchHasMember(const FbxDocument& document, const char* name) {
    for (int32_t i = 0; i < document.GetSourceObjectCount(); ++i) {
        if (std::strcmp(document.GetSourceObject(i)->GetName(), name) == 0) return true;
    }
    return false;
}

using FbxLegacyDispatchTest = FbxLegacyReaderTest;

TEST_F(FbxLegacyDispatchTest, PendingRowsLeaveNoObject) {
    struct Case {
        const char* fullName;
        const char* name;
        bool inScene;     // what a scene keeps
        bool inDocument;  // what a document that is no scene keeps
    };
    // "Video" is read everywhere; "Constraint" is read in scenes and
    // created by class outside them; "Pose" lives in scenes only.
    const Case cases[] = {{"Video::Clip", "Clip", true, true},
                          {"Constraint::Aim", "Aim", true, true},
                          {"Pose::Bind", "Bind", false, false}};
    for (const bool scene : {true, false}) {
        mV6.reset();
        FbxDocument* document = scene ? FbxScene::Create(mManager, "") : FbxDocument::Create(mManager, "");
        ASSERT_TRUE(V6().FileOpen(FixturePath("doc6_6100.fbx").c_str()));
        ASSERT_TRUE(V6().Read(document)) << Status().MessageText();
        for (const Case& c : cases) {
            const bool kept = scene ? c.inScene : c.inDocument;
            EXPECT_EQ(LegacyDispatchHasMember(*document, c.name), kept)
                << c.name << (scene ? " in a scene" : "");
            EXPECT_EQ(V6().FindObjectByFullName(c.fullName) != nullptr, kept) << c.fullName;
        }
    }
}

// Every type's rows stand together and a row without a subtype closes them, so the
// first-match search never passes over a typed row.
TEST_F(FbxLegacyDispatchTest, RowsOfATypeStandTogether) {
    int32_t count = 0;
    const FbxV6ObjectRow* rows = FbxV6ObjectRows(count);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 2; j < count; ++j) {
            if (std::strcmp(rows[i].type, rows[j].type) != 0) continue;
            EXPECT_EQ(std::strcmp(rows[j - 1].type, rows[i].type), 0) << rows[i].type;
        }
        if (!rows[i].subtype && i + 1 < count) {
            EXPECT_STRNE(rows[i + 1].type, rows[i].type) << rows[i].type;
        }
    }
}

}  // namespace
}  // namespace vuvuvu::testing
