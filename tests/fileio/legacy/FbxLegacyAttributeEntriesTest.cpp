// Entries of a node's property block that belong to its attribute: those flagged "N"
// (taken by templates only) and those only the attribute knows. Written through the
// library's field-file writer in both forms.

#include <gtest/gtest.h>

#include <string>

#include "FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::legacy_attribute_test {

// Writes small property blocks with the library's own writer, reads them back with the V6() or
// V5() reader and checks which object each entry ends on. WriteBlock puts four entries, one for
// each way an entry can go, into a file and returns its path; the file is then opened and its
// block read onto a new node. A camera has to be attached to the node before the read, because its
// entries reach it through the node.
class FbxLegacyAttributeEntriesTest : public testing::FbxLegacyReaderTest {
protected:
    // The order of the four values matters: name, type, flags, then the number. The type and flags
    // are passed as text, exactly as they are to stand in the file.
    static void Entry(FbxFieldFile& file, const char* name, const char* type, const char* flags,
                      double value) {
        file.BeginWriteField("Property");
        file.WriteStringValue(name);
        file.WriteStringValue(type);
        file.WriteStringValue(flags);
        file.WriteDoubleValue(value);
        file.EndWriteField();
    }

    // The begin and end calls must nest: the block lies inside the "Properties60" field, and each
    // entry is closed before the next one starts.
    std::string WriteBlock(bool binary) {
        return WriteLegacyFile("attribute_entries", binary, [](FbxFieldFile& file) {
            file.BeginWriteField("Properties60");
            file.BeginWriteBlock();
            Entry(file, "FieldOfView", "double", "A", 33.0);      // only the camera has it
            Entry(file, "NearPlane", "double", "N", 2.5);         // for the attribute
            Entry(file, "Visibility", "Visibility", "A+", 0.25);  // the node's own
            Entry(file, "Fresh", "Number", "UH", 4.0);            // neither has it: made on the node
            file.EndWriteBlock();
            file.EndWriteField();
        });
    }

    double Value(FbxObject& object, const char* name) {
        return object.RootProperty().FindByPath(name, "|", FbxNameMatch::eExact).GetDouble();
    }
};

TEST_F(FbxLegacyAttributeEntriesTest, EntriesOfTheAttributeReachIt) {
    for (const bool binary : {true, false}) {
        for (const FbxAttributeEntries accept : {FbxAttributeEntries::eSkip, FbxAttributeEntries::eAccept}) {
            SCOPED_TRACE(::testing::Message() << binary << " " << int(accept));
            const std::string path = WriteBlock(binary);
            OpenWritten(path);
            FbxNode* node = FbxNode::Create(mManager, "Cam");
            FbxCamera* camera = FbxCamera::Create(mManager, "CamShape");
            node->SetNodeAttribute(camera);
            // Kept before the read because with eSkip the camera's value has to stay as it was,
            // whatever its default is.
            const double nearBefore = Value(*camera, "NearPlane");
            ASSERT_TRUE(V6().ReadPropertyBlock(*node, accept));
            // An entry that only the camera knows reaches it with eSkip as well as eAccept, and no
            // property of that name is made on the node. The choice matters only for "NearPlane",
            // flagged "N": 2.5 with eAccept, the old value with eSkip.
            EXPECT_DOUBLE_EQ(Value(*camera, "FieldOfView"), 33.0);
            EXPECT_FALSE(node->RootProperty().FindByPath("FieldOfView", "|", FbxNameMatch::eExact).IsValid());
            EXPECT_DOUBLE_EQ(Value(*camera, "NearPlane"),
                             accept == FbxAttributeEntries::eAccept ? 2.5 : nearBefore);
            const FbxPropertyRef visibility =
                node->RootProperty().FindByPath("Visibility", "|", FbxNameMatch::eExact);
            EXPECT_DOUBLE_EQ(visibility.GetDouble(), 0.25);
            // The mask picks the bits 0x02, 0x04, 0x10 and 0x20. The first two must be set and the
            // other two clear; bits outside the mask are not checked.
            EXPECT_EQ(visibility.GetFlags() & 0x36u, 0x6u);
            const FbxPropertyRef fresh = node->RootProperty().FindByPath("Fresh", "|", FbxNameMatch::eExact);
            ASSERT_TRUE(fresh.IsValid());
            EXPECT_EQ(fresh.GetFlags() & 0x3Eu, 0x38u);  // user, hidden, made by the reader
        }
    }
}

// While objects are read, each block is a step of the progress, named after its object.
TEST_F(FbxLegacyAttributeEntriesTest, BlocksAdvanceTheProgressOnlyWhileObjectsAreRead) {
    OpenWritten(WriteBlock(true));
    FbxProgressMeter progress;
    progress.SetTotal(10.0f);
    V6().SetProgressHandler(&progress);
    FbxNode* node = FbxNode::Create(mManager, "Stepped");
    // This read comes before the SetObjectPhase call, so the meter stays at 0 although a handler
    // is set.
    V6().ReadProperties(node);
    EXPECT_EQ(progress.GetValue(), 0.0f);
    V6().SetObjectPhase(false);
    // The first read has used up the block, so it is rewound to be read a second time.
    V6().GetFieldFile()->RewindReadBlock();
    EXPECT_TRUE(V6().ReadObjectProperties(*node, FbxAttributeEntries::eSkip));
    // One block counts as one unit of the total of 10.
    EXPECT_EQ(progress.GetValue(), 1.0f);
    EXPECT_STREQ(progress.GetText().Text(), "Stepped");
}

// An FBX 5 "Properties" block older than version 100 sets nothing.
TEST_F(FbxLegacyAttributeEntriesTest, Fbx5PropertiesBelowVersion100AreIgnored) {
    // The two versions on either side of the limit: 99 leaves "Speed" at 0, 100 sets it to 3.
    for (const int32_t version : {99, 100}) {
        const std::string path = WriteLegacyFile("fbx5_properties", true, [&](FbxFieldFile& file) {
            file.BeginWriteField("Properties");
            file.BeginWriteBlock();
            IntField(file, "Version", version);
            file.BeginWriteField("Speed");
            file.WriteDoubleValue(3.0);
            file.EndWriteField();
            file.EndWriteBlock();
            file.EndWriteField();
        });
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(path.c_str()));
        // The section is opened by hand because ReadObjectProperties is called here without the
        // document read around it.
        ASSERT_TRUE(V5().GetFieldFile()->OpenFirstSection());
        FbxNode* node = FbxNode::Create(mManager, "Node");
        const FbxPropertyRef speed =
            FbxPropertyRef::CreateDynamic(node, FbxNumberDataType, "Speed", "", false, nullptr);
        // True for both versions: a block that is too old is passed over and is not a failure.
        EXPECT_TRUE(V5().ReadObjectProperties(*node));
        EXPECT_DOUBLE_EQ(speed.GetDouble(), version == 100 ? 3.0 : 0.0);
    }
}

}  // namespace vuvuvu::legacy_attribute_test
