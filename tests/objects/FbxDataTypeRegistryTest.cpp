/*
 * Tests the process-wide registry of data types: the built-in entries, lookup by name, adding
 * entries, the step from a value type code to a data type, and the static handles such as
 * FbxNumberDataType. The fixture registers the built-ins before each of its tests and clears them
 * afterwards, because registry and handles are shared static state. The last test runs without the
 * fixture and drives registration and clearing itself, so it depends on finding the registry
 * empty.
 */
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "vuvuvu/base/text/internal/FbxNamePool.h"

namespace vuvuvu {
namespace {

class DataTypeRegistryTest : public ::testing::Test {
protected:
    // The name pool is created before registration here and in the test without the fixture; keep
    // that order when adding a test.
    void SetUp() override {
        FbxNamePool::Create();
        FbxDataTypeRegistry::RegisterDataTypes();
    }
    // Without this the built-ins would stay registered into the next test, and
    // ClearingResetsTheStaticHandles, which expects a count of 0 at its start, would fail.
    void TearDown() override { FbxDataTypeRegistry::ClearDataTypes(); }

    static FbxDataTypeRef Find(const char* name) { return FbxDataTypeRegistry::FindDataTypeByName(name); }
};

TEST_F(DataTypeRegistryTest, BuiltInsInOrderWithTheirHandles) {
    // Stops the test on a wrong count, since the rows below rely on fixed positions up to 111, the
    // last of 112 entries.
    ASSERT_EQ(FbxDataTypeRegistry::CountDataTypes(), FbxDataTypeRegistry::kBuiltInCount);
    struct Row {
        int32_t index;
        const char* name;
        FbxValueType code;
        const FbxDataTypeRef* handle;
    };
    const Row rows[] = {
        {0, "Byte", FbxValueType::Byte, &FbxByteDataType},
        {17, "stringlist", FbxValueType::StringListEnum, &FbxStringlistDataType},
        {19, "TimeCode", FbxValueType::Vector, &FbxTimeCodeDataType},
        {24, "event", FbxValueType{}, &FbxEventDataType},
        {38, "Lcl Translation", FbxValueType::Vector, &FbxLclTranslationDataType},
        {93, "Visibility", FbxValueType::Number, &FbxVisibilityDataType},
        {94, "Visibility Inheritance", FbxValueType::Bool, &FbxVisibilityInheritanceDataType},
        {111, "Alias", FbxValueType::Enum, &FbxAliasDataType},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FbxDataTypeRef at = FbxDataTypeRegistry::DataTypeAt(row.index);
        EXPECT_STREQ(at.GetNameText(), row.name);
        EXPECT_EQ(at.GetValueType(), row.code);
        // Ties three routes to one entry: the static handle, the index and the name must all give
        // an equal reference.
        EXPECT_TRUE(*row.handle == at);
        EXPECT_TRUE(Find(row.name) == at);
    }
    // Valid indexes run from 0 to 111, so these two are the nearest misses on either side; both
    // give an invalid reference.
    EXPECT_FALSE(FbxDataTypeRegistry::DataTypeAt(-1).IsValid());
    EXPECT_FALSE(FbxDataTypeRegistry::DataTypeAt(112).IsValid());
    // Looks every entry up by its own name, which proves that no built-in is hidden by an earlier
    // entry or by an alias word.
    for (int32_t i = 0; i < FbxDataTypeRegistry::CountDataTypes(); ++i) {
        const FbxDataTypeRef dataType = FbxDataTypeRegistry::DataTypeAt(i);
        EXPECT_TRUE(Find(dataType.GetNameText()) == dataType) << dataType.GetNameText();
    }
}

TEST_F(DataTypeRegistryTest, NamesIgnoreCaseAliasWordsDoNot) {
    struct Row {
        const char* asked;
        const char* answer;  // null: the invalid data type
    };
    // Real names match in any case, alias words only as spelled. So "matrix4x4" gives Matrix while
    // "Matrix4x4" gives nothing, and "int" gives Integer while "INT" fails. A trailing blank, an
    // empty name and null find nothing.
    const Row rows[] = {
        {"Lcl Translation", "Lcl Translation"},
        {"lcl translation", "Lcl Translation"},
        {"KSTRING", "KString"},
        {"Vector3D", "Vector"},
        {"KTime", "Time"},
        {"KTimeCode", "TimeCode"},
        {"matrix4x4", "Matrix"},
        {"ColorRGB", "Color"},
        {"ColorRGBA", "ColorAndAlpha"},
        {"bool", "Bool"},
        {"int", "Integer"},
        {"double", "Number"},
        {"float", "Float"},
        {"enum", "Enum"},
        {"Vector2D", "Vector2"},
        {"Vector4D", "Vector4"},
        {"Matrix4x4", nullptr},
        {"Double", nullptr},
        {"INT", nullptr},
        {"colorrgb", nullptr},
        {"Lcl Translation ", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.asked ? row.asked : "(null)");
        const FbxDataTypeRef found = Find(row.asked);
        if (!row.answer) {
            EXPECT_FALSE(found.IsValid());
            EXPECT_EQ(found.GetValueType(), FbxValueType{});
        } else {
            EXPECT_STREQ(found.GetNameText(), row.answer);
        }
    }
    EXPECT_EQ(Find("lcl translation").GetValueType(), FbxValueType::Vector);
}

TEST_F(DataTypeRegistryTest, AddingATakenNameIsNeverFound) {
    // Differs from the built-in "Vector" only in case, so the name counts as taken. The call still
    // returns a usable reference with its own value type, but lookup keeps answering the built-in.
    const FbxDataTypeRef extra = FbxDataTypeRegistry::AddDataType("vector", FbxValueType::Number);
    ASSERT_TRUE(extra.IsValid());
    EXPECT_EQ(extra.GetValueType(), FbxValueType::Number);
    EXPECT_FALSE(Find("vector") == extra);
    EXPECT_TRUE(Find("vector") == FbxVectorDataType);
    // An alias word is taken as well.
    const FbxDataTypeRef alias = FbxDataTypeRegistry::AddDataType("KTime", FbxValueType::Number);
    EXPECT_FALSE(Find("KTime") == alias);
    // Neither of the two adds above entered the list, so the count is still that of the built-ins.
    EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), FbxDataTypeRegistry::kBuiltInCount);

    const FbxDataTypeRef fresh = FbxDataTypeRegistry::AddDataType("Custom", FbxValueType::Integer);
    EXPECT_TRUE(Find("CUSTOM") == fresh);
    // The first new name gets index 112, right after the built-ins, which shows again that the
    // taken names used up no index.
    EXPECT_TRUE(FbxDataTypeRegistry::DataTypeAt(112) == fresh);
}

TEST_F(DataTypeRegistryTest, ValueTypeCodesAnswerTheirDataType) {
    EXPECT_TRUE(TypedValueDataType(FbxValueType::Number) == FbxNumberDataType);
    EXPECT_TRUE(TypedValueDataType(FbxValueType::String) == FbxKStringDataType);
    EXPECT_TRUE(TypedValueDataType(FbxValueType::Enum) == FbxEnumDataType);
    // Not the reverse of the table: "stringlist" carries this code as well, yet the code answers
    // the Enum data type.
    EXPECT_TRUE(TypedValueDataType(FbxValueType::StringListEnum) == FbxEnumDataType);
    EXPECT_TRUE(TypedValueDataType(FbxValueType::DateTime) == FbxDateTimeDataType);
    for (int32_t unknown : {0, 24, -1}) {
        EXPECT_FALSE(TypedValueDataType(static_cast<FbxValueType>(unknown)).IsValid());
    }
}

TEST_F(DataTypeRegistryTest, DeclaringWithAStaticHandle) {
    FbxOwned<FbxPropertyTable> table = FbxPropertyTable::CreateRootTable("FbxNode", FbxValueType{});
    // Index 0 is the root entry of the fresh table, which serves as the parent.
    const FbxPropertyRef lcl = FbxPropertyRef::CreateChildWithLabel(
        FbxPropertyRef(table.get(), 0), "Lcl Translation", FbxLclTranslationDataType, "");
    EXPECT_EQ(lcl.GetValueType(), FbxValueType::Vector);
    EXPECT_TRUE(lcl.GetDataType() == FbxLclTranslationDataType);
    table.reset();
}

// Uses TEST rather than TEST_F, so nothing is registered at the start and the test has to clear up
// after itself.
TEST(DataTypeRegistry, ClearingResetsTheStaticHandles) {
    FbxNamePool::Create();
    EXPECT_FALSE(FbxLclTranslationDataType.IsValid());
    EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), 0);
    EXPECT_FALSE(FbxDataTypeRegistry::FindDataTypeByName("Number").IsValid());

    FbxDataTypeRegistry::RegisterDataTypes();
    EXPECT_TRUE(FbxLclTranslationDataType.IsValid());
    FbxDataTypeRegistry::ClearDataTypes();
    EXPECT_FALSE(FbxLclTranslationDataType.IsValid());
    EXPECT_FALSE(FbxAliasDataType.IsValid());
    // A cleared handle also loses its value type: it was Vector while registered and is now the
    // zero code.
    EXPECT_EQ(FbxLclTranslationDataType.GetValueType(), FbxValueType{});
    EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), 0);
    EXPECT_FALSE(FbxDataTypeRegistry::FindDataTypeByName("Number").IsValid());

    // A second registration after clearing finds everything again.
    FbxDataTypeRegistry::RegisterDataTypes();
    EXPECT_EQ(FbxDataTypeRegistry::CountDataTypes(), 112);
    EXPECT_TRUE(FbxDataTypeRegistry::FindDataTypeByName("Number") == FbxNumberDataType);
    FbxDataTypeRegistry::ClearDataTypes();
}

}  // namespace
}  // namespace vuvuvu
