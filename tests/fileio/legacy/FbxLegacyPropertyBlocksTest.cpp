// FBX 6 property blocks in both forms, their blobs, and the FBX 5 "Properties" and
// "UserProperty" forms; the FBX 6 values against what the FBX 7 reader makes of the
// same rows.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FbxLegacyTestSupport.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu::legacy_property_test {

using testing::FixturePath;

// Reads property blocks and type definitions from fixture files with the FBX 6 and FBX 5 readers
// and checks the resulting properties. For FBX 6 the expected objects come from the FBX 7 reader,
// which works in a manager of its own so that the two results stay apart. A test opens a file,
// moves to the section or block it needs, and only then calls the read method, because these
// methods read from the current position. Loops over several files reset the legacy reader before
// opening the next one.
class FbxLegacyPropertyBlocksTest : public testing::FbxLegacyReaderTest {
protected:
    // Follows a path with "|" between the levels, so "CompoundP|Child" is Child inside CompoundP.
    // The result may be invalid, which the tests check with IsValid.
    FbxPropertyRef Find(const FbxObject& object, const char* name) {
        return object.RootProperty().FindByPath(name, "|", FbxNameMatch::eExact);
    }

    // The generic node "Props" of the FBX 7 scene, read by the FBX 7 reader.
    FbxGenericNode* ReadWithFbx7(FbxObjectManager& manager, FbxImporter& importer) {
        FbxFileReaderV7 reader(manager, importer, 0, importer.GetStatus());
        reader.SetIOSettings(mSettings);
        // Null means the file did not open. A section or block missing further on still gives a
        // node, but one without the properties read from the file.
        if (!reader.FileOpenWithFlags(FixturePath("scene7_7400.fbx").c_str(), eFbxOpenPlain)) return nullptr;
        FbxFieldFile& file = *reader.GetFieldFile();
        FbxGenericNode* node = FbxGenericNode::Create(&manager, "Props");
        // Each step depends on the position left by the one before, and the chain stops at the
        // first that fails.
        if (file.OpenFirstSection() && file.OpenReadField("Objects") && file.EnterReadBlock() &&
            file.OpenReadField("GenericNode") && file.EnterReadBlock()) {
            reader.ReadProperties70(*node);
        }
        return node;
    }
};

TEST_F(FbxLegacyPropertyBlocksTest, BothFormsReadLikeTheFbx7ReaderReadsTheSameRows) {
    FbxObjectManager* manager7 = FbxObjectManager::Create();
    FbxImporter* importer7 = FbxImporter::Create(manager7, "");
    const FbxGenericNode* expected = ReadWithFbx7(*manager7, *importer7);
    ASSERT_NE(expected, nullptr);
    for (const char* file : testing::kLegacySceneFiles) {
        SCOPED_TRACE(file);
        mV6.reset();
        ASSERT_TRUE(OpenObject(file, "GenericNode"));
        FbxGenericNode* node = FbxGenericNode::Create(mManager, "Props");
        EXPECT_TRUE(V6().ReadPropertyBlock(*node, FbxAttributeEntries::eSkip));
        testing::FbxComparisonRules rules;
        // Older files make a property of a path whose parent is missing, whole.
        rules.ignoredProperties = {"Missing|Child"};
        std::vector<std::string> differences;
        testing::CompareObjectProperties(*expected, *node, rules, differences);
        EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);

        // A few values spelled out, so both readers cannot be wrong alike.
        EXPECT_EQ(FbxReadProperty<int32_t>(Find(*node, "IntP"), FbxValueType::Integer), 42);
        // The mask looks at bits 0x02, 0x04, 0x10 and 0x20. The first three must be set and 0x20
        // clear; other bits are not compared.
        EXPECT_EQ(Find(*node, "IntP").GetFlags() & 0x36u, 0x16u);
        EXPECT_TRUE(FbxReadProperty<bool>(Find(*node, "BoolP"), FbxValueType::Bool));
        // 4000000000 is above 2147483647, the largest int32, so a reader going through a signed
        // 32-bit value would not give this result.
        EXPECT_EQ(FbxReadProperty<uint32_t>(Find(*node, "UIntP"), FbxValueType::UInteger), 4000000000u);
        EXPECT_EQ(Find(*node, "EnumP").GetEnumCount(), 3);
        EXPECT_EQ(FbxReadProperty<int32_t>(Find(*node, "EnumP"), FbxValueType::Integer), 1);
        EXPECT_DOUBLE_EQ(Find(*node, "CompoundP|Child").GetDouble(), 7.0);
        EXPECT_EQ(Find(*node, "ShortBlobP").GetBlob().GetSize(), 40);
        EXPECT_EQ(Find(*node, "LongBlobP").GetBlob().GetSize(), 10);
        EXPECT_FALSE(Find(*node, "UnknownP").IsValid());
        // A name of 1022 characters must come through whole, since the lookup is exact.
        EXPECT_TRUE(Find(*node, std::string(1022, 'N').c_str()).IsValid());
        // The property's own name contains the path separator, so the loop compares the names of
        // all descendants instead of looking up a path. The property must also carry flag 0x8.
        bool wholePath = false;
        for (FbxPropertyRef p = node->RootProperty().GetFirstDescendant(); p.IsValid();
             p = node->RootProperty().GetNextDescendant(p)) {
            if (std::strcmp(p.GetNameText(), "Missing|Child") == 0) wholePath = (p.GetFlags() & 0x8) != 0;
        }
        EXPECT_TRUE(wholePath);
    }
    // The expected node belongs to this manager, so it has to live until the last file has been
    // compared.
    manager7->Destroy();
}

TEST_F(FbxLegacyPropertyBlocksTest, DefinitionsListTypesAndTemplatesAsTheFbx7ReaderDoes) {
    FbxObjectManager* manager7 = FbxObjectManager::Create();
    FbxImporter* importer7 = FbxImporter::Create(manager7, "");
    // Held by an owner so that the reader can be released before its manager, at the end of the
    // test.
    auto reader7Owned = FbxMakeOwned<FbxFileReaderV7>(*manager7, *importer7, 0, importer7->GetStatus());
    FbxFileReaderV7& reader7 = *reader7Owned;
    ASSERT_TRUE(reader7.FileOpenWithFlags(FixturePath("scene7_7400.fbx").c_str(), eFbxOpenPlain));
    ASSERT_TRUE(reader7.GetFieldFile()->OpenFirstSection());
    FbxObjectTypeList types7;
    reader7.ReadDefinitions(nullptr, types7);
    const FbxClassHandle curveNode = FbxObjectManager::FindClassByName("FbxAnimCurveNode");
    // The template is found through the FBX 7 reader's map, and that reader stays alive while the
    // loop uses both.
    const FbxObject* template7 = reader7.GetTemplateMap().Find(curveNode);
    ASSERT_NE(template7, nullptr);
    for (const char* file : testing::kLegacySceneFiles) {
        SCOPED_TRACE(file);
        mV6.reset();
        ASSERT_TRUE(OpenObject(file));
        FbxObjectTypeList types;
        EXPECT_TRUE(V6().ReadDefinitions(nullptr, types));
        ASSERT_EQ(types.Count(), types7.Count());
        // The types must agree in order as well as in content. The count is asserted first, which
        // keeps At(i) within both lists.
        for (int32_t i = 0; i < types.Count(); ++i) EXPECT_EQ(types.At(i), types7.At(i));
        EXPECT_GE(types.IndexOf("Constraint"), 0);  // "Character" is listed as "Constraint"
        // One template per known class, the first of a type kept; the unknown class none.
        EXPECT_EQ(V6().GetTemplateMap().Count(), reader7.GetTemplateMap().Count());
        const FbxObject* template6 = V6().GetTemplateMap().Find(curveNode);
        ASSERT_NE(template6, nullptr);
        std::vector<std::string> differences;
        // Empty rules: unlike the comparison of the blocks, no property is left out here.
        testing::CompareObjectProperties(*template7, *template6, {}, differences);
        EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
        EXPECT_DOUBLE_EQ(Find(*template6, "TemplateOnly").GetDouble(), 9.0);
    }
    // The reader was built on the manager and its importer, so it goes first.
    reader7Owned.reset();
    manager7->Destroy();
}

// A declared size is a bound, never an allocation: 2^31 - 1 with ten bytes there keeps
// ten (ASan would see the rest). Chunks past the size are cut, a chunk that is no raw
// value stops the blob with a message, and a size of 0 stores nothing.
TEST_F(FbxLegacyPropertyBlocksTest, BlobsGrowWithTheirChunks) {
    ASSERT_TRUE(OpenObject("blobs6_6100.fbx", "GenericNode"));
    FbxGenericNode* node = FbxGenericNode::Create(mManager, "Blobs");
    // The block as a whole reads successfully even though one blob in it is refused; that failure
    // shows in the status message and in the blob's size of 0.
    EXPECT_TRUE(V6().ReadPropertyBlock(*node, FbxAttributeEntries::eSkip));
    std::vector<uint8_t> blob(100);
    // The expected bytes are k * 13 modulo 256: 0, 13, 26 and so on, with k = 20 giving 260 and so
    // 4.
    for (int32_t k = 0; k < 100; ++k) blob[size_t(k)] = uint8_t((k * 13) % 256);
    const FbxBlobValue huge = Find(*node, "HugeBlob").GetBlob();
    // The size is asserted before memcmp, which would otherwise read past a shorter blob.
    ASSERT_EQ(huge.GetSize(), 10);
    EXPECT_EQ(std::memcmp(huge.GetData(), blob.data(), 10), 0);
    const FbxBlobValue sixSix = Find(*node, "SixSix").GetBlob();
    ASSERT_EQ(sixSix.GetSize(), 10);
    EXPECT_EQ(std::memcmp(sixSix.GetData(), blob.data(), 10), 0);
    EXPECT_EQ(Find(*node, "BadChunk").GetBlob().GetSize(), 0);
    EXPECT_STREQ(Status().MessageText(), "Error decoding binary data chunk. The file may be corrupted.");
    EXPECT_EQ(Find(*node, "ZeroBlob").GetBlob().GetSize(), 0);
    // This value is still read, so a refused blob does not cost the block its other properties.
    EXPECT_DOUBLE_EQ(Find(*node, "After").GetDouble(), 4.5);
}

// FBX 5: a "Properties" block sets what is not animatable; "UserProperty" blocks of
// the early layout become user properties named with their type.
TEST_F(FbxLegacyPropertyBlocksTest, Fbx5PropertiesAndUserProperties) {
    struct LayoutCase {
        const char* file;
        bool early;
    };
    for (const LayoutCase& c :
         {LayoutCase{"early5_5000.fbx", true}, LayoutCase{"early5_ascii_5000.fbx", true},
          LayoutCase{"scene5_5800.fbx", false}}) {
        SCOPED_TRACE(c.file);
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(c.file).c_str()));
        ASSERT_TRUE(V5().GetReadOptions(true));
        FbxFieldFile& file = *V5().GetFieldFile();
        ASSERT_TRUE(file.OpenFirstSection());
        // Both read calls below work inside the Model block, so it has to be entered first.
        ASSERT_TRUE(file.OpenReadField("Model") && file.EnterReadBlock());
        FbxNode* node = FbxNode::Create(mManager, "Cube");
        const double zero = 0.0;
        // "Speed" is made before the read and set to 0, so the 3.5 checked later can only have
        // come from the file.
        const FbxPropertyRef speed =
            FbxPropertyRef::CreateDynamic(node, FbxNumberDataType, "Speed", "", false, nullptr);
        speed.SetValueTyped(&zero, FbxValueType::Number, false);
        EXPECT_TRUE(V5().ReadObjectProperties(*node));
        EXPECT_DOUBLE_EQ(speed.GetDouble(), 3.5);
        // Starts at 1 so that the 0 expected below must have been written by GetValueTyped.
        double translation[3] = {1.0, 1.0, 1.0};
        node->RootProperty()
            .FindByPath("Lcl Translation", "|", FbxNameMatch::eExact)
            .GetValueTyped(translation, FbxValueType::Vector);
        EXPECT_EQ(translation[0], 0.0);  // animatable: its value comes with the takes

        EXPECT_TRUE(V5().ReadUserProperties(*node));
        // The type in the name keeps this property apart from the "Speed" made above: one holds
        // 2.5, the other 3.5.
        const FbxPropertyRef user = Find(*node, "Speed (Number)");
        const FbxPropertyRef tint = Find(*node, "Tint (Color)");
        const FbxPropertyRef direction = Find(*node, "Dir");
        // ReadUserProperties succeeds for both layouts, but only the early files give this
        // property. The later file has nothing more to check.
        ASSERT_EQ(user.IsValid(), c.early);
        if (!c.early) continue;
        EXPECT_DOUBLE_EQ(user.GetDouble(), 2.5);
        // Bits 0x02, 0x08 and 0x10 must all be set; the others are ignored.
        EXPECT_EQ(user.GetFlags() & 0x1Au, 0x1Au);
        EXPECT_DOUBLE_EQ(user.GetLimitLow(), 0.0);
        EXPECT_DOUBLE_EQ(user.GetLimitHigh(), 10.0);
        ASSERT_TRUE(tint.IsValid());
        // (r, g, b, 1) goes in; a "Color" keeps three of them.
        double rgb[3] = {};
        tint.GetValueTyped(rgb, FbxValueType::Vector);
        // 0.5, 0.25 and 1 are exact in binary, so plain equality works.
        EXPECT_EQ(rgb[0], 0.5);
        EXPECT_EQ(rgb[1], 0.25);
        EXPECT_EQ(rgb[2], 1.0);
        ASSERT_TRUE(direction.IsValid());
        EXPECT_DOUBLE_EQ(direction.GetLimitLow(), -1.0);
        EXPECT_DOUBLE_EQ(direction.GetLimitHigh(), 1.0);
    }
}

TEST_F(FbxLegacyPropertyBlocksTest, Fbx5DefinitionsListEachTypeOnceAndNoneInTheEarlyLayout) {
    for (const char* file : {"scene5_5800.fbx", "early5_5000.fbx"}) {
        SCOPED_TRACE(file);
        mV5.reset();
        ASSERT_TRUE(V5().FileOpen(FixturePath(file).c_str()));
        ASSERT_TRUE(V5().GetReadOptions(true));
        ASSERT_TRUE(V5().GetFieldFile()->OpenFirstSection());
        FbxObjectTypeList types;
        EXPECT_TRUE(V5().ReadDefinitions(nullptr, types));
        const bool early = std::strcmp(file, "early5_5000.fbx") == 0;
        // The read succeeds for both files: the early one leaves the list empty, the other gives
        // "Model" and "Material".
        ASSERT_EQ(types.Count(), early ? 0 : 2);
        if (early) continue;
        EXPECT_EQ(types.At(0), "Model");
        EXPECT_EQ(types.At(1), "Material");
        // The result is the position in the list, 1 for the second entry, or -1 when there is no
        // match. Case matters, so "material" is not found.
        EXPECT_EQ(FbxFileReaderV5::FindDefinition("Material", types), 1);
        EXPECT_EQ(FbxFileReaderV5::FindDefinition("material", types), -1);
    }
}

}  // namespace vuvuvu::legacy_property_test
