// The same record trees written through the library's own field-file writer, in
// every form it has, read back through the FBX 7 reader; curves are written by the
// curve itself.

#include <gtest/gtest.h>

#include <string>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"

namespace vuvuvu::fbx7_round_trip_test {

using testing::ScratchPath;

// Writes one small scene record by record in each of several file forms and checks that the reader
// gets the same values back. The fixture's Write makes a Definitions section, then an Objects
// section with a node, a curve node and a curve, closes the file and returns its path. The test
// opens that path and looks the objects up by the ids 1, 2 and 3. The free functions work on one
// shared field file, and some leave a record open for the caller, so begins and ends must pair up
// in nesting order. The expected values repeat literals from Write, so both change together.
struct WriteForm {
    const char* name;
    int32_t version;
    bool binary;
    bool encrypt;
    bool compress;
};

// The versions lie on both sides of 7500, where Write changes the record width: 7400 gives narrow
// records, 7500 and 7700 wide ones. Arrays are compressed in the two wide binary rows only.
constexpr WriteForm kForms[] = {
    {"binary32", 7400, true, false, false},    {"binary64", 7500, true, false, true},
    {"ascii7400", 7400, false, false, false},  {"ascii7700", 7700, false, false, false},
    {"enciphered32", 7400, true, true, false}, {"enciphered64", 7700, true, true, true},
};

// Leaves the "P" record open after its four leading strings, so the caller can add values or even
// a nested block, and must then call EndWriteField itself.
void WriteProperty(FbxFieldFile& file, const char* name, const char* type, const char* flags) {
    file.BeginWriteField("P");
    file.WriteStringValue(name);
    file.WriteStringValue(type);
    file.WriteStringValue("");
    file.WriteStringValue(flags);
}

// Writes the value and then the doubles 0 and 10, and closes the record itself. For "Number" this
// gives 2.5, 0, 10, and the test reads the last one back as the upper limit.
void WriteNumber(FbxFieldFile& file, const char* name, double value) {
    WriteProperty(file, name, "Number", "AU");
    file.WriteDoubleValue(value);
    file.WriteDoubleValue(0.0);
    file.WriteDoubleValue(10.0);
    file.EndWriteField();
}

// Leaves both the record and its block open for the object's contents; EndObject closes them. The
// id is what FindObjectById is asked for later.
void WriteObjectHead(FbxFieldFile& file, const char* type, int64_t id, const char* name,
                     const char* subtype) {
    file.BeginWriteField(type);
    file.WriteInt64Value(id);
    file.WriteStringValue(name);
    file.WriteStringValue(subtype);
    file.BeginWriteBlock();
}

// The block was opened last in WriteObjectHead, so it has to be closed before the record.
void EndObject(FbxFieldFile& file) {
    file.EndWriteBlock();
    file.EndWriteField();
}

class FbxFieldWriteRoundTripTest : public testing::FbxReaderV7Test {
protected:
    // Failures in here are recorded without stopping, so a path is returned even then and the
    // caller's own open has to be checked.
    std::string Write(const WriteForm& form) {
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "source");
        curve->SetKey(0, FbxTimeValue(0), 1.0f, eKFInterpolationLinear);
        curve->SetKey(1, FbxTimeValue(141120000), 3.0f, eKFInterpolationLinear);

        FbxErrorState status;
        // The width is fixed when the file object is made, before CreateFileFromName is told the
        // version, so both must be derived from the same form.
        FbxFieldFile file(form.version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
        file.SetVersion7Mode(true);
        file.SetCompressArrays(form.compress);
        const std::string path = ScratchPath(std::string("fbx7_written_") + form.name + ".fbx");
        EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                            form.binary, form.encrypt, nullptr));
        file.BeginWriteField("Definitions");
        file.BeginWriteBlock();
        file.BeginWriteField("ObjectType");
        file.WriteStringValue("AnimationCurveNode");
        file.BeginWriteBlock();
        file.WriteIntField("Count", 2);
        file.BeginWriteField("PropertyTemplate");
        file.WriteStringValue("FbxAnimCurveNode");
        file.BeginWriteBlock();
        file.BeginWriteField("Properties70");
        file.BeginWriteBlock();
        // Object 2 is written without any properties, so the 4.0 the test finds on it has to come
        // from this template.
        WriteNumber(file, "FromTemplate", 4.0);
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        for (const char* type : {"GenericNode", "AnimationCurve"}) {
            file.BeginWriteField("ObjectType");
            file.WriteStringValue(type);
            file.EndWriteField();
        }
        file.EndWriteBlock();
        file.EndWriteField();

        file.BeginWriteField("Objects");
        file.BeginWriteBlock();
        WriteObjectHead(file, "GenericNode", 1, "Node::Written", "");
        file.BeginWriteField("Properties70");
        file.BeginWriteBlock();
        WriteNumber(file, "Number", 2.5);
        WriteProperty(file, "Flag", "bool", "U");
        file.WriteBoolValue(true);
        file.WriteDoubleValue(0.0);
        file.WriteDoubleValue(1.0);
        file.EndWriteField();
        WriteProperty(file, "Text", "KString", "U");
        file.WriteStringValue("written");
        file.EndWriteField();
        WriteProperty(file, "Data", "Blob", "U");
        // The declared size is 6 while the two chunks below hold 3 + 5 = 8 bytes. The test expects
        // "abcdef", so the declared size decides and "gh" is dropped.
        file.WriteIntValue(6);
        file.BeginWriteBlock();
        file.BeginWriteField("BinaryData");
        file.WriteRawValue("abc", 3);
        file.EndWriteField();
        file.BeginWriteField("BinaryData");
        file.WriteRawValue("defgh", 5);
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        file.EndWriteBlock();
        file.EndWriteField();
        EndObject(file);
        WriteObjectHead(file, "AnimationCurveNode", 2, "AnimCurveNode::T", "");
        EndObject(file);
        WriteObjectHead(file, "AnimationCurve", 3, "AnimCurve::", "");
        // The curve adds its own records to the block that WriteObjectHead left open, so this call
        // must stay between the head and EndObject.
        EXPECT_TRUE(curve->StoreToFile(file));
        EndObject(file);
        file.EndWriteBlock();
        file.EndWriteField();
        EXPECT_TRUE(file.Close()) << status.MessageText();
        return path;
    }
};

TEST_F(FbxFieldWriteRoundTripTest, EveryFormTheWriterHasReadsBack) {
    for (const WriteForm& form : kForms) {
        SCOPED_TRACE(form.name);
        const std::string path = Write(form);
        ASSERT_TRUE(mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) << Status().MessageText();
        mReader->LoadReadOptions();
        ASSERT_TRUE(mReader->GetFieldFile()->OpenFirstSection());
        EXPECT_TRUE(ReadObjects());
        EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().MessageText();

        FbxObject* node = mReader->FindObjectById(1);
        ASSERT_NE(node, nullptr);
        // The file holds "Node::Written"; the part up to the double colon is not in the object's
        // name.
        EXPECT_STREQ(node->GetName(), "Written");
        const FbxPropertyRef root = node->RootProperty();
        const FbxPropertyRef number = root.FindByPath("Number", "|", FbxNameMatch::eExact);
        EXPECT_EQ(number.GetDouble(), 2.5);
        EXPECT_EQ(number.GetLimitHigh(), 10.0);
        bool flag = false;
        EXPECT_TRUE(
            root.FindByPath("Flag", "|", FbxNameMatch::eExact).GetValueTyped(&flag, FbxValueType::Bool));
        EXPECT_TRUE(flag);
        EXPECT_STREQ(root.FindByPath("Text", "|", FbxNameMatch::eExact).GetStringValue().Text(), "written");
        const FbxBlobValue blob = root.FindByPath("Data", "|", FbxNameMatch::eExact).GetBlob();
        // This has to stop the test on a wrong size, because the next line builds a string from
        // exactly 6 bytes of the blob.
        ASSERT_EQ(blob.GetSize(), 6);
        EXPECT_EQ(std::string(static_cast<const char*>(blob.GetData()), 6), "abcdef");

        FbxObject* curveNode = mReader->FindObjectById(2);
        ASSERT_NE(curveNode, nullptr);
        EXPECT_EQ(curveNode->RootProperty().FindByPath("FromTemplate", "|", FbxNameMatch::eExact).GetDouble(),
                  4.0);
        // The cast is unchecked and relies on id 3 being the "AnimationCurve" record in Write; a
        // null result stays null and is caught below.
        auto* curve = static_cast<FbxAnimCurve*>(mReader->FindObjectById(3));
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyCount(), 2);
        EXPECT_EQ(curve->KeyValue(1), 3.0f);
        EXPECT_EQ(curve->KeyTime(1).Ticks(), 141120000);
        // The next form's file uses the ids 1 to 3 again, so the fixture is renewed between
        // rounds.
        Renew();
    }
}

}  // namespace vuvuvu::fbx7_round_trip_test
