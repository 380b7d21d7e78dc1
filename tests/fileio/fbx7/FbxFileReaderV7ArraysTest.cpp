// Array values of a record decoded into layer-element and plain arrays, and the
// checked read of index records, on files the library's own field writer makes in
// binary and ASCII form.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::fbx7_arrays_test {

using testing::ScratchPath;

// Writes a fixed set of int, double, float, bool and byte records to a scratch file and checks how
// the reader decodes them. OpenWritten writes and opens the file, and Enter and Leave bracket a
// record while an array method of the reader runs. The last test instead hands a record's name to
// the checked index read and compares count and status with a table of cases. That table depends
// on the record values here and on the mesh built by MakeMesh, so these change together.
// RenewReader replaces the reader and therefore has to run before OpenWritten.
struct IndexRecord {
    const char* name;
    std::vector<int32_t> values;
};

// A two-triangle mesh has 4 control points, 6 corners and 2 polygons.
const IndexRecord kIndexRecords[] = {
    {"Corners", {0, 1, 2, 3, 4, 5}},
    {"CornersMissing", {-1, 0, 1, 2, 3, 4}},
    {"CornersAtCount", {0, 1, 2, 3, 4, 6}},
    {"CornersSeven", {0, 1, 2, 3, 4, 5, 0}},
    {"Points", {0, 1, 2, 3}},
    {"PointsMissing", {0, -1, 2, 3}},
    {"Polygons", {0, 1}},
    {"PolygonsLarge", {0, 2000000000}},
    {"One", {7}},
    {"ShapeMany", {0, 1, 2, 3, 4, 5, 5, -1}},
};

struct WrittenForm {
    const char* name;
    int32_t version;
    bool binary;
    bool compress;
};

// The order matters: the raw byte test takes row 0, and the index test takes rows 1 and 2 by
// position.
constexpr WrittenForm kWrittenForms[] = {
    {"binary", 7400, true, false},
    {"compressed", 7500, true, true},
    {"ascii", 7400, false, false},
};

// The records are written straight at the top level of the file, without a surrounding section, so
// Enter can find them by name as soon as the file is open.
std::string WriteArraysFile(const WrittenForm& form) {
    FbxErrorState status;
    FbxFieldFile file(form.version >= 7500 ? FbxRecordWidth::eWide : FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    file.SetCompressArrays(form.compress);
    const std::string path = ScratchPath(std::string("fbx7_arrays_") + form.name + ".fbx");
    EXPECT_TRUE(file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, form.version,
                                        form.binary, false, nullptr));
    for (const IndexRecord& record : kIndexRecords) {
        file.BeginWriteField(record.name);
        file.WriteIntArrayValue(static_cast<int32_t>(record.values.size()), record.values.data());
        file.EndWriteField();
    }
    const double doubles[] = {0.5, -1.25, 3.0};
    const float floats[] = {1.5f, 2.5f};
    const bool bools[] = {true, false, true};
    uint8_t bytes[10];
    // Gives 0xA0 to 0xA9. None of these equals 0 or 0xFF, so copied bytes can be told from zeroed
    // ones and from the test's own filling.
    for (int32_t i = 0; i < 10; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    file.BeginWriteField("Doubles");
    file.WriteDoubleArrayValue(3, doubles);
    file.EndWriteField();
    file.BeginWriteField("Floats");
    file.WriteFloatArrayValue(2, floats);
    file.EndWriteField();
    file.BeginWriteField("Bools");
    file.WriteBoolArrayValue(3, bools);
    file.EndWriteField();
    file.BeginWriteField("Bytes");
    file.WriteByteArrayValue(10, bytes);
    file.EndWriteField();
    file.BeginWriteField("Empty");
    // A record that exists but has no items; reading it has to answer 0.
    file.WriteIntArrayValue(0, nullptr);
    file.EndWriteField();
    EXPECT_TRUE(file.Close()) << status.MessageText();
    return path;
}

// Adds helpers around the base fixture's mReader. They share its one open file, so an entered
// record must be left before the next one is entered.
class FbxFileReaderV7ArraysTest : public testing::FbxReaderV7Test {
protected:
    // The reader takes its strictness from the importer's settings when it is made.
    void RenewReader(bool strict) {
        Renew();
        // The option is the opposite of the parameter: strict stores false for the relaxed check.
        // It must be set before the reader is made below, since a later change would not reach
        // that reader.
        mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", !strict);
        mImporter->SetIOSettings(mSettings);
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
    }

    // Answers false when the file cannot be opened or has no first section, so callers assert on
    // it before they enter a record.
    bool OpenWritten(const WrittenForm& form) {
        const std::string path = WriteArraysFile(form);
        if (!mReader->FileOpenWithFlags(path.c_str(), eFbxOpenPlain)) return false;
        mReader->LoadReadOptions();
        return mReader->GetFieldFile()->OpenFirstSection();
    }

    // Answers whether the record was opened. Tests assert on it, so Leave is not reached without
    // an open record.
    bool Enter(const char* record) { return mReader->GetFieldFile()->OpenReadFieldAt(record, 0); }
    void Leave() { mReader->GetFieldFile()->CloseReadField(); }

    // Two triangles over four points, on a node with `materials` materials.
    FbxMesh* MakeMesh(int32_t materials) {
        FbxMesh* mesh = FbxMesh::Create(mManager, "mesh");
        mesh->ResetControlPoints(4);
        for (int32_t p = 0; p < 2; ++p) {
            mesh->StartPolygon();
            // Polygon p gets the points p, p + 1 and p + 2, so the triangles are 0, 1, 2 and 1, 2,
            // 3. That is 6 corners over 4 points.
            for (int32_t c = 0; c < 3; ++c) mesh->AppendPolygonVertex(p + c);
        }
        // Materials are connected to the node, not to the mesh, so the mesh needs a node before a
        // material count can bound its indices.
        FbxNode* node = FbxNode::Create(mManager, "node");
        node->SetNodeAttribute(mesh);
        for (int32_t m = 0; m < materials; ++m)
            node->AttachSourceObject(FbxSurfaceLambert::Create(mManager, "m"));
        return mesh;
    }

    // Copies the items out one by one as 32-bit integers, so the array passed in should be one
    // made for integers.
    static std::vector<int32_t> Items(FbxLayerChannelArray& array) {
        std::vector<int32_t> items(static_cast<size_t>(array.GetCount()));
        for (int32_t i = 0; i < array.GetCount(); ++i) array.GetAt(i, items[static_cast<size_t>(i)]);
        return items;
    }
};

// Runs the same reads on each written form. Every read is checked twice, by the count it answers
// and by the contents or size of the array afterwards, except for the empty record, where the
// count alone is checked.
TEST_F(FbxFileReaderV7ArraysTest, TypedArraysDecodeIntoElementAndPlainArraysInEveryForm) {
    for (const WrittenForm& form : kWrittenForms) {
        SCOPED_TRACE(form.name);
        Renew();
        ASSERT_TRUE(OpenWritten(form));

        FbxLayerChannelArray ints(FbxValueType::Integer);
        ASSERT_TRUE(Enter("Corners"));
        EXPECT_EQ(mReader->ReadIntArray(ints), 6);
        Leave();
        EXPECT_EQ(Items(ints), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));

        FbxLayerChannelArray doubles(FbxValueType::Number);
        ASSERT_TRUE(Enter("Doubles"));
        EXPECT_EQ(mReader->ReadDoubleArray(doubles), 3);
        Leave();
        double second = 0;
        doubles.GetAt(1, second);
        EXPECT_EQ(second, -1.25);

        FbxLayerChannelArray floats(FbxValueType::Float);
        ASSERT_TRUE(Enter("Floats"));
        EXPECT_EQ(mReader->ReadFloatArray(floats), 2);
        Leave();
        float last = 0;
        floats.GetAt(1, last);
        EXPECT_EQ(last, 2.5f);

        FbxLayerChannelArray bools(FbxValueType::Bool);
        ASSERT_TRUE(Enter("Bools"));
        EXPECT_EQ(mReader->ReadBoolArray(bools), 3);
        Leave();
        // Starts as the opposite of the expected value, so a GetAt that wrote nothing would make
        // the check fail.
        bool middle = true;
        bools.GetAt(1, middle);
        EXPECT_FALSE(middle);

        // An element array of another item type, or a binary record of another stored
        // type, is left empty rather than filled with reinterpreted bytes. (Text arrays
        // carry no element type: any number array reads as the type asked for.)
        FbxLayerChannelArray wrongType(FbxValueType::Number);
        // Five items are put in first, so a count of 0 afterwards shows that the refused read
        // emptied the array and did not just leave it alone.
        wrongType.ReallocItems(5);
        ASSERT_TRUE(Enter("Corners"));
        EXPECT_EQ(mReader->ReadIntArray(wrongType), 0);
        Leave();
        EXPECT_EQ(wrongType.GetCount(), 0);
        FbxLayerChannelArray stale(FbxValueType::Integer);
        stale.ReallocItems(5);
        // Only binary records carry a stored type that can disagree with the one asked for, so the
        // text form skips this step.
        if (form.binary) {
            ASSERT_TRUE(Enter("Doubles"));
            EXPECT_EQ(mReader->ReadIntArray(stale), 0);
            Leave();
            EXPECT_EQ(stale.GetCount(), 0);
        }
        ASSERT_TRUE(Enter("Empty"));
        // In the text form the array still holds its five items here, while in the binary forms it
        // is already empty. The answer has to be 0 in both situations.
        EXPECT_EQ(mReader->ReadIntArray(stale), 0);
        Leave();

        // The plain arrays are template types with the item type fixed at compile time, so there
        // is no counterpart here to the wrong element type case above.
        FbxDynArray<int32_t> plainInts;
        ASSERT_TRUE(Enter("Points"));
        EXPECT_EQ(mReader->ReadIntArrayInto(plainInts), 4);
        Leave();
        EXPECT_EQ(std::vector<int32_t>(plainInts.begin(), plainInts.end()),
                  (std::vector<int32_t>{0, 1, 2, 3}));
        FbxDynArray<double> plainDoubles;
        ASSERT_TRUE(Enter("Doubles"));
        EXPECT_EQ(mReader->ReadDoubleArrayInto(plainDoubles), 3);
        Leave();
        EXPECT_EQ(plainDoubles[2], 3.0);
        FbxDynArray<float> plainFloats;
        ASSERT_TRUE(Enter("Floats"));
        EXPECT_EQ(mReader->ReadFloatArrayInto(plainFloats), 2);
        Leave();
        EXPECT_EQ(plainFloats[1], 2.5f);
    }
}

// Covers a buffer larger than the record, one smaller than it, and a record that holds no bytes.
// The size passed in is the buffer's, not the record's.
TEST_F(FbxFileReaderV7ArraysTest, RawBytesFillTheBufferAndZeroTheRest) {
    ASSERT_TRUE(OpenWritten(kWrittenForms[0]));
    uint8_t buffer[16];
    // Filled with 0xFF so that the zeros expected in bytes 10 to 15 must have been written by the
    // read.
    std::memset(buffer, 0xFF, sizeof buffer);
    ASSERT_TRUE(Enter("Bytes"));
    mReader->ReadRawBytes(16, buffer);
    Leave();
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(buffer[i], 0xA0 + i);
    for (int32_t i = 10; i < 16; ++i) EXPECT_EQ(buffer[i], 0) << i;

    uint8_t small[4] = {};
    ASSERT_TRUE(Enter("Bytes"));
    // The record has 10 bytes but the buffer only 4, so the read must stop at the given size; the
    // last byte copied is 0xA3.
    mReader->ReadRawBytes(4, small);
    Leave();
    EXPECT_EQ(small[3], 0xA3);

    // The first read left zeros at the end of the buffer, so it is filled again; otherwise the
    // check of byte 15 would pass without any write.
    std::memset(buffer, 0xFF, sizeof buffer);
    ASSERT_TRUE(Enter("Corners"));  // no byte array: all zero
    mReader->ReadRawBytes(16, buffer);
    Leave();
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[15], 0);
}

// Each name goes to both lookups, and a word one of them does not know gives its fallback: eNone
// for the mapping, eDirect for the reference. So "ByEdge" gives eByEdge with eDirect, and
// "bypolygonvertex" falls back in both because case counts.
TEST_F(FbxFileReaderV7ArraysTest, ModeNamesAreExactWords) {
    struct Case {
        const char* name;
        FbxLayerMappingMode mapping;
        FbxLayerReferenceMode reference;
    };
    const Case cases[] = {
        {"ByVertice", FbxLayerMappingMode::eByControlPoint, FbxLayerReferenceMode::eDirect},
        {"ByPolygonVertex", FbxLayerMappingMode::eByPolygonVertex, FbxLayerReferenceMode::eDirect},
        {"ByPolygon", FbxLayerMappingMode::eByPolygon, FbxLayerReferenceMode::eDirect},
        {"ByEdge", FbxLayerMappingMode::eByEdge, FbxLayerReferenceMode::eDirect},
        {"AllSame", FbxLayerMappingMode::eAllSame, FbxLayerReferenceMode::eDirect},
        {"bypolygonvertex", FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eDirect},
        {"", FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eDirect},
        {"Index", FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eIndex},
        {"IndexToDirect", FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eIndexToDirect},
        {"indextodirect", FbxLayerMappingMode::eNone, FbxLayerReferenceMode::eDirect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FbxFileReaderV7::MappingModeFromName(c.name), c.mapping);
        EXPECT_EQ(FbxFileReaderV7::ReferenceModeFromName(c.name), c.reference);
    }
}

// Chooses the object passed as owner. With eNone the element is still built on the mesh, but the
// read gets a null owner.
enum class IndexOwner { eMesh, eShape, eNone };

// One call of the checked index read with the setup it needs and the outcome expected.
struct IndexCase {
    const char* label;
    const char* record;
    IndexOwner owner;
    // Used twice, to create the element and as an argument of the read, so both always agree.
    int32_t kind;
    FbxLayerMappingMode mapping;
    FbxLayerReferenceMode reference;
    // How many materials are attached to the mesh's node; the material rows use this as the bound
    // for their indices.
    int32_t materials;
    bool strict;
    int32_t expectedCount;  // what the read answers; 0 when dropped
    // In the rows below, 0 means no error, 3 answers a wrong number of indices and 4 an index out
    // of range.
    int32_t expectedCode;
};

constexpr auto kByCorner = FbxLayerMappingMode::eByPolygonVertex;
constexpr auto kByPoint = FbxLayerMappingMode::eByControlPoint;
constexpr auto kByPolygon = FbxLayerMappingMode::eByPolygon;
constexpr auto kAllSame = FbxLayerMappingMode::eAllSame;
constexpr auto kToDirect = FbxLayerReferenceMode::eIndexToDirect;
constexpr auto kIndexOnly = FbxLayerReferenceMode::eIndex;
constexpr auto kDirect = FbxLayerReferenceMode::eDirect;

// The direct array has 6 items, so indices up to 5 pass and the 6 in "CornersAtCount" gives code
// 4. Seven entries for 6 corners give code 3. A -1 is accepted by corner but refused by control
// point. The index 2000000000 passes while the node has no materials and is refused once it has 2.
// A shape may have more entries than the mesh has corners, and a relaxed reader copies what strict
// mode refuses. A null owner or a missing record gives 0 items without an error.
const IndexCase kIndexCases[] = {
    {"normals by corner", "Corners", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, true, 6, 0},
    {"-1 by corner", "CornersMissing", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, true, 6, 0},
    {"direct count refused", "CornersAtCount", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, true, 0, 4},
    {"one too many", "CornersSeven", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, true, 0, 3},
    {"-1 by point refused", "PointsMissing", IndexOwner::eMesh, 1, kByPoint, kToDirect, 0, true, 0, 4},
    {"uv by \"Index\"", "Corners", IndexOwner::eMesh, 6, kByCorner, kIndexOnly, 0, true, 6, 0},
    {"uv by \"Index\" bounded", "CornersAtCount", IndexOwner::eMesh, 6, kByCorner, kIndexOnly, 0, true, 0, 4},
    {"materials without any", "PolygonsLarge", IndexOwner::eMesh, 4, kByPolygon, kToDirect, 0, true, 2, 0},
    {"materials bounded", "PolygonsLarge", IndexOwner::eMesh, 4, kByPolygon, kToDirect, 2, true, 0, 4},
    {"materials in range", "Polygons", IndexOwner::eMesh, 4, kByPolygon, kToDirect, 2, true, 2, 0},
    {"texture all same", "One", IndexOwner::eMesh, 14, kAllSame, kToDirect, 0, true, 1, 0},
    {"smoothing by polygon", "Polygons", IndexOwner::eMesh, 8, kByPolygon, kDirect, 0, true, 2, 0},
    {"shape takes more", "ShapeMany", IndexOwner::eShape, 1, kByCorner, kToDirect, 0, true, 8, 0},
    {"no owner", "Corners", IndexOwner::eNone, 1, kByCorner, kToDirect, 0, true, 0, 0},
    {"relaxed copies", "CornersAtCount", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, false, 6, 0},
    {"relaxed any count", "CornersSeven", IndexOwner::eMesh, 1, kByPoint, kToDirect, 0, false, 7, 0},
    {"missing record", "NoSuchRecord", IndexOwner::eMesh, 1, kByCorner, kToDirect, 0, true, 0, 0},
};

TEST_F(FbxFileReaderV7ArraysTest, IndexRecordsAreBoundedByOwnerMappingReferenceAndKind) {
    for (const WrittenForm& form : {kWrittenForms[1], kWrittenForms[2]}) {
        for (const IndexCase& c : kIndexCases) {
            SCOPED_TRACE(std::string(form.name) + ": " + c.label);
            // Strictness differs from row to row and is fixed when a reader is made, so every case
            // needs its own reader, and the file is written and opened again for it.
            RenewReader(c.strict);
            ASSERT_TRUE(OpenWritten(form));
            // Cleared after opening, so the code compared below comes from the index read and not
            // from an earlier step.
            Status().Clear();
            FbxMesh* mesh = MakeMesh(c.materials);
            FbxShape* shape = FbxShape::Create(mManager, "shape");
            // The two branches are different pointer types, so both are cast to the shared base to
            // give the conditional one type.
            FbxLayerContainer* container = c.owner == IndexOwner::eShape
                                               ? static_cast<FbxLayerContainer*>(shape)
                                               : static_cast<FbxLayerContainer*>(mesh);
            FbxGeometryLayer* layer = container->LayerAt(container->AppendLayer());
            FbxLayerChannel* element = layer->CreateChannel(c.kind);
            ASSERT_NE(element, nullptr);
            element->SetMappingMode(c.mapping);
            element->SetReferenceMode(c.reference);
            // Sets the bound for indices into the direct array, so it must happen before the read.
            // Six items allow 0 to 5.
            element->GetDirectArray().ReallocItems(6);
            FbxObject* owner = c.owner == IndexOwner::eNone ? nullptr : container;
            // Takes the record by name without Enter, which is why a name that is not in the file
            // can be one of the cases.
            const int32_t read = mReader->ReadLayerElementIndexArray(c.record, element->GetIndexArray(),
                                                                     owner, element, c.kind);
            EXPECT_EQ(read, c.expectedCount);
            EXPECT_EQ(Status().Code(), c.expectedCode) << Status().MessageText();
            // The array must hold exactly as many items as the read answered, so a refused record
            // leaves no partly copied indices behind.
            EXPECT_EQ(element->GetIndexArray().GetCount(), c.expectedCount);
            // A material element's direct array follows its node's materials.
            if (c.expectedCode != 0 && c.kind != FbxLayerKind::eMaterial) {
                // A refused index record also empties the direct array, from 6 items to 0, so the
                // element does not keep values whose indices were dropped.
                EXPECT_EQ(element->GetDirectArray().GetCount(), 0);
            }
        }
    }
}

}  // namespace vuvuvu::fbx7_arrays_test
