// The points every reader settles alike, on one scene the fixture writer says as FBX 7,
// FBX 6 and FBX 5 (fbxdecisions.py): layer elements whose reference is "Index" read
// their index records, element names lose the text up to their first "::" only, a
// node that carries attributes answers one of them, cluster binds are Transform times
// TransformLink, property type names resolve by one rule, the "Version5" time line
// does not overwrite a span already read, and FBX 5 values read by their stored type.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxGenericNode.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::reader_decisions_test {

using testing::FbxFixtureImport;

enum Formats : unsigned { kFbx7 = 1, kFbx6 = 2, kFbx5 = 4 };

struct DecisionFile {
    const char* name;
    Formats format;
};

const DecisionFile kDecisionFiles[] = {
    {"decisions7_7400.fbx", kFbx7},           {"decisions7_7500.fbx", kFbx7},
    {"decisions7_ascii_7400.fbx", kFbx7},     {"decisions6_p60_6100.fbx", kFbx6},
    {"decisions6_p60_ascii_6100.fbx", kFbx6}, {"decisions6_p70_6100.fbx", kFbx6},
    {"decisions6_p70_ascii_6100.fbx", kFbx6}, {"decisions5_5800.fbx", kFbx5},
    {"decisions5_ascii_5800.fbx", kFbx5},
};

std::vector<int32_t> DecisionInts(FbxLayerChannelArray& array) {
    std::vector<int32_t> out(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i) array.GetAt(i, out[size_t(i)]);
    return out;
}

FbxGeometryLayer* DecisionLayer(const FbxFixtureImport& read) {
    FbxNode* node = read.Node("Indexed");
    auto* mesh = node ? dynamic_cast<FbxMesh*>(node->GetNodeAttribute()) : nullptr;
    EXPECT_NE(mesh, nullptr);
    return mesh ? mesh->LayerAt(0) : nullptr;
}

// One element of layer 0: its kind, its slot for texture kinds, the formats that
// write it, the name it must read with (null: not checked) and the indices written.
struct IndexedElement {
    const char* what;
    int32_t kind;
    FbxLayerSlot slot;
    unsigned formats;
    const char* name;
    std::vector<int32_t> indices;
};

constexpr unsigned kFbx76 = kFbx7 | kFbx6;
constexpr unsigned kAllFormats = kFbx7 | kFbx6 | kFbx5;
constexpr FbxLayerSlot kPlainSlot = FbxLayerSlot::eTexture;

const IndexedElement kIndexedElements[] = {
    // "Geometry::Set::Normals": only the class goes.
    {"normals", FbxLayerKind::eNormal, kPlainSlot, kAllFormats, "Set::Normals", {1, 0, 0, 1, 1, 0}},
    // A name without "::" stays whole.
    {"binormals", FbxLayerKind::eBinormal, kPlainSlot, kFbx76, "Plain", {0, 1, 1, 0, 0, 1}},
    {"tangents", FbxLayerKind::eTangent, kPlainSlot, kFbx76, nullptr, {1, 1, 0, 0, 1, 1}},
    {"colours", FbxLayerKind::eVertexColor, kPlainSlot, kAllFormats, nullptr, {0, 0, 1, 1, 0, 1}},
    {"UVs", FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet, kAllFormats, "Set::map", {2, 1, 0, 0, 1, 2}},
    // Two columns: the indices stay below the column count the readers bound them by.
    {"user data", FbxLayerKind::eUserData, kPlainSlot, kFbx76, nullptr, {1, 0, 0, 1}},
};

TEST(FbxReaderDecisionsTest, IndexReferenceReadsTheIndexRecordOfEveryKind) {
    for (const DecisionFile& file : kDecisionFiles) {
        SCOPED_TRACE(file.name);
        const FbxFixtureImport read(file.name);
        ASSERT_TRUE(read.ok);
        FbxGeometryLayer* layer = DecisionLayer(read);
        ASSERT_NE(layer, nullptr);
        for (const IndexedElement& element : kIndexedElements) {
            if (!(element.formats & file.format)) continue;
            SCOPED_TRACE(element.what);
            FbxLayerChannel* channel = layer->GetChannel(element.kind, element.slot);
            EXPECT_NE(channel, nullptr);
            if (!channel) continue;
            EXPECT_EQ(channel->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
            EXPECT_EQ(DecisionInts(channel->GetIndexArray()), element.indices);
            if (element.name) {
                EXPECT_STREQ(channel->GetName().Text(), element.name);
            }
        }
    }
}

// The user-data element's "Float" column stored as floats reads the same, with no
// warning, from every form that writes user data; a binary FBX 7 file that stores
// doubles there instead holds no floats for the column, which the strict count check
// then reports, and a text file cannot say which of the two it holds.
TEST(FbxReaderDecisionsTest, UserDataColumnsReadAlikeInEveryForm) {
    for (const DecisionFile& file : kDecisionFiles) {
        if (!(file.format & kFbx76)) continue;
        SCOPED_TRACE(file.name);
        const FbxFixtureImport read(file.name);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.code, eFbxSuccess);
        FbxGeometryLayer* layer = DecisionLayer(read);
        ASSERT_NE(layer, nullptr);
        auto* element = static_cast<FbxLayerChannelUserData*>(layer->GetChannel(FbxLayerKind::eUserData));
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->GetColumnCount(), 2);
        FbxLayerChannelArray* weights = element->GetColumnArray(0);
        FbxLayerChannelArray* numbers = element->GetColumnArray(1);
        ASSERT_TRUE(weights && numbers);
        std::vector<float> w(size_t(weights->GetCount()));
        for (int32_t i = 0; i < weights->GetCount(); ++i) weights->GetAt(i, w[size_t(i)]);
        EXPECT_EQ(w, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
        EXPECT_EQ(DecisionInts(*numbers), (std::vector<int32_t>{4, 5, 6, 7}));
    }
}

// The import turns texture elements into the textures' links and takes them off the
// layers, so the mesh readers are run on the model's block itself.
using FbxReaderDecisionsSectionTest = testing::FbxLegacyGeometryTest;

TEST_F(FbxReaderDecisionsSectionTest, IndexReferenceReadsTheTextureIds) {
    struct Case {
        const char* fixture;
        bool fbx5;
    };
    const Case cases[] = {{"decisions6_p60_6100.fbx", false},
                          {"decisions6_p70_ascii_6100.fbx", false},
                          {"decisions5_5800.fbx", true},
                          {"decisions5_ascii_5800.fbx", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        mV6.reset();
        OpenObjects(c.fixture);
        ASSERT_TRUE(EnterRecord("Model", "Indexed"));
        FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "Indexed");
        EXPECT_TRUE(c.fbx5 ? ReadLegacyGeometryV5(Context(), *mesh) : ReadLegacyMeshV6(Context(), *mesh));
        LeaveRecord();
        ASSERT_GT(mesh->LayerCount(), 0);
        FbxLayerChannelTexture* texture =
            mesh->LayerAt(0)->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
        EXPECT_EQ(DecisionInts(texture->GetIndexArray()), (std::vector<int32_t>{1, 0}));
    }
}

// The files leave "DefaultAttributeIndex" out; the nodes still answer their attribute,
// whether a connection brought it (FBX 7, the FBX 6 surface) or the model's block.
TEST(FbxReaderDecisionsTest, NodesWithAttributesAnswerTheFirstWhenTheFileGaveNoIndex) {
    struct Case {
        const char* fixture;
        const char* node;
    };
    const Case cases[] = {
        {"decisions7_7400.fbx", "Indexed"},      {"decisions7_ascii_7400.fbx", "Indexed"},
        {"skeleton7_7500.fbx", "Hip"},           {"crossnurbs6_6100.fbx", "Sheet"},
        {"crossnurbs6_ascii_6100.fbx", "Sheet"}, {"decisions6_p60_6100.fbx", "Indexed"},
        {"decisions5_5800.fbx", "Indexed"},      {"decisions5_ascii_5800.fbx", "Bone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.node);
        const FbxFixtureImport read(c.fixture);
        ASSERT_TRUE(read.ok);
        FbxNode* node = read.Node(c.node);
        ASSERT_NE(node, nullptr);
        ASSERT_GT(node->GetNodeAttributeCount(), 0);
        EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
        EXPECT_EQ(node->GetNodeAttribute(), node->GetNodeAttributeByIndex(0));
    }
}

// Entry (r, c) of a · b with rows as the file stores them, written out here rather
// than taken from the matrix class, whose argument order is what is checked.
FbxAffineMatrix DecisionRowProduct(const FbxAffineMatrix& a, const FbxAffineMatrix& b) {
    FbxAffineMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.ElementAt(r, k) * b.ElementAt(k, c);
            out.ElementAt(r, c) = sum;
        }
    return out;
}

FbxAffineMatrix DecisionMatrix(const std::vector<double>& rows) {
    FbxAffineMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.ElementAt(r, c) = rows[size_t(r * 4 + c)];
    return m;
}

bool DecisionNear(const FbxAffineMatrix& a, const FbxAffineMatrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(a.ElementAt(r, c) - b.ElementAt(r, c)) > 1e-12) return false;
    return true;
}

// FBX 5 of the later layout: the skin's cluster as an object of its own.
TEST(FbxReaderDecisionsTest, Fbx5ClusterBindIsTransformTimesLink) {
    const FbxAffineMatrix transform = DecisionMatrix({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
    const FbxAffineMatrix link = DecisionMatrix({1, 0.5, 0, 0, 0, 1, 0, 0, 0.25, 0, 1, 0, -4, 5, 6, 1});
    // The fixture's matrices tell the two orders apart.
    ASSERT_FALSE(DecisionNear(DecisionRowProduct(transform, link), DecisionRowProduct(link, transform)));
    for (const char* fixture : {"decisions5_5800.fbx", "decisions5_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport read(fixture);
        ASSERT_TRUE(read.ok);
        const FbxCluster* cluster = nullptr;
        for (int32_t i = 0; i < read.manager->GetObjectCount() && !cluster; ++i)
            cluster = dynamic_cast<const FbxCluster*>(read.manager->GetObjectAt(i));
        ASSERT_NE(cluster, nullptr);
        EXPECT_EQ(cluster->GetLinkedNode(), read.Node("Bone"));
        // Stored as the reader set them: the getters recompose without the link's shear.
        EXPECT_TRUE(DecisionNear(cluster->StoredBindMatrix(FbxClusterMatrix::eTransform),
                                 DecisionRowProduct(transform, link)));
        EXPECT_TRUE(DecisionNear(cluster->StoredBindMatrix(FbxClusterMatrix::eTransformLink), link));
    }
}

// "GlobalSettings" gives one to three seconds and the "Version5" settings carry no
// time line: the span stays, not the one second of a file that set none.
TEST(FbxReaderDecisionsTest, Version5SettingsWithoutTimeLineKeepTheSpanRead) {
    for (const DecisionFile& file : kDecisionFiles) {
        if (file.format != kFbx6) continue;
        SCOPED_TRACE(file.name);
        const FbxFixtureImport read(file.name);
        ASSERT_TRUE(read.ok);
        const FbxTimeSpan span = read.scene->GetGlobalSettings()->GetTimelineSpan();
        EXPECT_EQ(span.start.Ticks(), FbxTimeValue::kTicksPerSecond);
        EXPECT_EQ(span.stop.Ticks(), 3 * FbxTimeValue::kTicksPerSecond);
    }
}

const FbxGenericNode* DecisionTypes(const FbxFixtureImport& read) {
    for (int32_t i = 0; i < read.manager->GetObjectCount(); ++i) {
        const auto* node = dynamic_cast<const FbxGenericNode*>(read.manager->GetObjectAt(i));
        if (node && std::strcmp(node->GetName(), "Types") == 0) return node;
    }
    return nullptr;
}

// The data type each reader gives a property, "" when it made none.
std::string DecisionDataType(const FbxGenericNode& node, const char* name) {
    const FbxPropertyRef property = node.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
    return property.IsValid() ? property.GetDataType().GetNameText() : "";
}

// Every property row of the generic node "Types" against the FBX 7 read of the same
// row; the names whose answer no case rule changes are spelled out too.
TEST(FbxReaderDecisionsTest, PropertyTypeNamesResolveByOneRuleInEveryReader) {
    struct Row {
        const char* property;
        const char* dataType;  // null: only the same as FBX 7
    };
    const Row rows[] = {
        {"BoolLower", "Bool"},     {"BoolUpper", "Bool"},    {"BoolTitle", "Bool"},
        {"VectorAlias", "Vector"}, {"VectorLower", nullptr}, {"VectorName", "Vector"},
        {"TimeAlias", "Time"},     {"TimeLower", nullptr},   {"NumberAlias", "Number"},
        {"NumberUpper", "Number"}, {"IntAlias", "Integer"},  {"IntTitle", nullptr},
        {"Unknown", ""},
    };
    const FbxFixtureImport fbx7("decisions7_7400.fbx");
    ASSERT_TRUE(fbx7.ok);
    const FbxGenericNode* types7 = DecisionTypes(fbx7);
    ASSERT_NE(types7, nullptr);
    for (const DecisionFile& file : kDecisionFiles) {
        if (file.format == kFbx5) continue;
        SCOPED_TRACE(file.name);
        const FbxFixtureImport read(file.name);
        ASSERT_TRUE(read.ok);
        const FbxGenericNode* types = DecisionTypes(read);
        ASSERT_NE(types, nullptr);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.property);
            const std::string dataType = DecisionDataType(*types, row.property);
            EXPECT_EQ(dataType, DecisionDataType(*types7, row.property));
            if (row.dataType) {
                EXPECT_EQ(dataType, row.dataType);
            }
        }
    }
}

// FBX 5 values stored with other codes than their properties' types read as stored: the
// plain "Properties" fields of the later layout and the user properties of the early one.
TEST(FbxReaderDecisionsTest, Fbx5ValuesReadByTheTypeTheyWereStoredWith) {
    struct Case {
        const char* fixture;
        const char* node;
        std::vector<std::pair<const char*, double>> values;
    };
    // A bool in one byte, an enum in eight, an enum as a double; a bool and an integer
    // as doubles, a number as an integer.
    const std::vector<std::pair<const char*, double>> plain = {
        {"RotationActive", 1.0}, {"RotationOrder", 4.0}, {"InheritType", 2.0}};
    const std::vector<std::pair<const char*, double>> user = {
        {"Flag (Bool)", 1.0}, {"Small (Bool)", 1.0}, {"Count (Integer)", 7.0}, {"Weight (Number)", 3.0}};
    const Case cases[] = {{"decisions5_5800.fbx", "Indexed", plain},
                          {"decisions5_ascii_5800.fbx", "Indexed", plain},
                          {"decisions5early_5000.fbx", "Stored", user},
                          {"decisions5early_ascii_5000.fbx", "Stored", user}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const FbxFixtureImport read(c.fixture);
        ASSERT_TRUE(read.ok);
        FbxNode* node = read.Node(c.node);
        ASSERT_NE(node, nullptr);
        for (const auto& [name, expected] : c.values) {
            SCOPED_TRACE(name);
            const FbxPropertyRef property = node->RootProperty().FindChildByName(name, FbxNameMatch::eExact);
            ASSERT_TRUE(property.IsValid());
            double value = -1.0;
            ASSERT_TRUE(property.GetValueTyped(&value, FbxValueType::Number));
            EXPECT_EQ(value, expected);
        }
    }
}

}  // namespace vuvuvu::reader_decisions_test
