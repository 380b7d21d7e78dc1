/*
 * Positions the reader on single deformer, link and binding records of a fixture and compares the
 * objects it fills with values written out in the tests. Each test runs its body once per file
 * form through ForEachForm, which opens the form before the body looks up records by name. Matrix
 * expectations are computed with plain arrays by Product and AffineProduct, so a swapped operand
 * order in the reader shows up. Skins and clusters are read into newly created objects, except
 * where a test fills or attaches one beforehand to see how old content is treated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxObjectRecordTestSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/geometry/FbxBindingTableEntry.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSkin.h"

namespace vuvuvu::fbx7_deformers_test {

using testing::kSceneForms;

// The matrices the fixture writes, row by row.
constexpr double kTransform[16] = {0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 3, 0, 10, 20, 30, 1};
// Rows 0 and 1 have a dot product of 0.5, so the axes are not perpendicular. A matrix rebuilt from
// translation, rotation and scale cannot reproduce this one, which is what lets the tests tell a
// stored matrix from a recomposed one.
constexpr double kLink[16] = {1, 0.5, 0, 0, 0, 1, 0, 0, 0.25, 0, 2, 0, -1, 4, 2, 1};
constexpr double kAssociate[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
constexpr double kParent[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0.5, 0.5, 1};

using Rows = std::vector<double>;

// (A·B)[r][c] = sum A[r][k]·B[k][c], written out here rather than taken from the
// matrix class, whose argument order is what the reader must get right.
Rows Product(const double* a, const double* b, int rows = 4, int inner = 4) {
    // Translation sits in the last row, so the left operand applies first. For kTransform times
    // kLink, entry [3][0] is 10*1 + 20*0 + 30*0.25 + 1*(-1) = 16.5; the other order would give 2.
    // Passing inner as 3 leaves out the last term, the translation of b.
    Rows out(16, 0.0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < inner; ++k) out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
    return out;
}

// The affine product: the 3x3 part and the translation row, last column 0 0 0 1.
Rows AffineProduct(const double* a, const double* b) {
    // Product with three inner terms leaves out b's translation row, which the next line adds to
    // the last row alone. For kTransform and kLink, entry [3][0] is first 17.5, then 16.5. The
    // last column is overwritten whatever the inputs held there.
    Rows out = Product(a, b, 4, 3);
    for (int c = 0; c < 3; ++c) out[12 + c] += b[12 + c];
    for (int r = 0; r < 4; ++r) out[r * 4 + 3] = r == 3 ? 1.0 : 0.0;
    return out;
}

// Row-major order, the same as the constants above, so both sides of a comparison line up entry by
// entry.
Rows RowsOf(const FbxAffineMatrix& matrix) {
    Rows out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.push_back(matrix.ElementAt(r, c));
    return out;
}

// The size check returns before the loop, which would otherwise index past the end of the shorter
// list. The tolerance leaves room for rounding in products and recomposed matrices.
void ExpectRows(const Rows& actual, const Rows& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "entry " << i;
}

Rows Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

class FbxFileReaderV7DeformersTest : public testing::FbxObjectRecordTest {
protected:
    // The outer expectation covers reaching the record and the inner one the read itself. The skin
    // is new on each call, so nothing from an earlier case can show through, and it is returned
    // even when an expectation failed.
    FbxSkin* ReadSkinRecord(const char* name) {
        FbxSkin* skin = FbxSkin::Create(mManager, name);
        EXPECT_TRUE(AtRecord("Deformer", name, [&] { EXPECT_TRUE(mReader->ReadSkin(*skin)); }));
        return skin;
    }
    FbxCluster* ReadClusterRecord(const char* name) {
        FbxCluster* cluster = FbxCluster::Create(mManager, name);
        EXPECT_TRUE(AtRecord("Deformer", name, [&] { EXPECT_TRUE(mReader->ReadCluster(*cluster)); }));
        return cluster;
    }
    // A form that cannot be opened ends the whole loop, because the assertion returns from this
    // helper. A fatal assertion inside the test lambda returns from that lambda alone, so the
    // remaining forms still run.
    template <typename Test>
    void ForEachForm(Test test) {
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(form);
            Renew();
            ASSERT_TRUE(OpenSection(std::string("deformers7") + form));
            test();
        }
    }
};

// Both vectors must have the same length, since the size of indices also bounds the walk over
// weights.
struct SkinCase {
    const char* name;
    int32_t mode;
    double accuracy;
    std::vector<int32_t> indices;
    std::vector<double> weights;
};

TEST_F(FbxFileReaderV7DeformersTest, SkinsReadTheirModeAccuracyAndBlendArrays) {
    const SkinCase cases[] = {
        // Version 100 stops before the skinning type.
        {"V100Blend", FbxSkin::eDefault, 25.0, {}, {}},
        {"DualLower", FbxSkin::eDualQuaternion, FbxSkin::kDefaultAccuracy, {}, {}},
        // Short weights are padded with 0, long ones cut at the index count.
        {"BlendShort", FbxSkin::eBlend, FbxSkin::kDefaultAccuracy, {1, 2, 3, 4}, {0.5, 0.25, 0.0, 0.0}},
        {"BlendLong", FbxSkin::eBlend, FbxSkin::kDefaultAccuracy, {7, 8}, {0.75, 0.5}},
        {"Unknown", FbxSkin::eDefault, FbxSkin::kDefaultAccuracy, {}, {}},
        {"Linear", FbxSkin::eLinear, FbxSkin::kDefaultAccuracy, {}, {}},
    };
    ForEachForm([&] {
        for (const SkinCase& c : cases) {
            SCOPED_TRACE(c.name);
            const FbxSkin* skin = ReadSkinRecord(c.name);
            EXPECT_EQ(skin->GetSkinningMode(), c.mode);
            EXPECT_DOUBLE_EQ(skin->GetAccuracy(), c.accuracy);
            // The count is asserted before the arrays are touched. For the cases without blend
            // data it is 0 and the loop never asks for the array pointers.
            ASSERT_EQ(skin->BlendIndexCount(), int32_t(c.indices.size()));
            for (size_t i = 0; i < c.indices.size(); ++i) {
                EXPECT_EQ(skin->BlendIndexData()[i], c.indices[i]);
                EXPECT_DOUBLE_EQ(skin->BlendWeightData()[i], c.weights[i]);
            }
        }
    });
}

// As with SkinCase, weights needs one entry per index, including the zeros expected where the
// record has no weight.
struct ClusterCase {
    const char* name;
    int32_t mode;
    std::vector<int32_t> indices;
    std::vector<double> weights;
};

TEST_F(FbxFileReaderV7DeformersTest, ClustersReadModeUserDataAndInfluences) {
    const ClusterCase cases[] = {
        {"LongWeights", FbxCluster::eTotalOne, {0, 1, 2}, {0.1, 0.2, 0.3}},
        {"NoWeights", FbxCluster::eNormalize, {4, 5, 6}, {0.0, 0.0, 0.0}},
        {"Matrices", FbxCluster::eAdditive, {}, {}},
        // No "Mode" record: normalize, not the class's additive default.
        {"NoMatrices", FbxCluster::eNormalize, {}, {}},
    };
    ForEachForm([&] {
        for (const ClusterCase& c : cases) {
            SCOPED_TRACE(c.name);
            const FbxCluster* cluster = ReadClusterRecord(c.name);
            EXPECT_EQ(cluster->GetLinkModeCode(), c.mode);
            ASSERT_EQ(cluster->GetControlPointIndexCount(), int32_t(c.indices.size()));
            for (size_t i = 0; i < c.indices.size(); ++i) {
                EXPECT_EQ(cluster->GetControlPointIndexData()[i], c.indices[i]);
                EXPECT_DOUBLE_EQ(cluster->GetControlPointWeightData()[i], c.weights[i]);
            }
        }
        // The same record is read a second time into another cluster, which works because AtRecord
        // looks it up by name again.
        const FbxCluster* withUserData = ReadClusterRecord("LongWeights");
        EXPECT_STREQ(withUserData->UserDataId().Text(), "uid");
        EXPECT_STREQ(withUserData->UserData().Text(), "udata");
    });
}

// A cluster that already holds influences keeps none of their values: missing
// weights read 0, not what the storage held before.
TEST_F(FbxFileReaderV7DeformersTest, ClustersReadOverOldInfluencesKeepNoneOfThem) {
    const ClusterCase cases[] = {
        {"LongWeights", FbxCluster::eTotalOne, {0, 1, 2}, {0.1, 0.2, 0.3}},
        {"NoWeights", FbxCluster::eNormalize, {4, 5, 6}, {0.0, 0.0, 0.0}},
    };
    ForEachForm([&] {
        for (const ClusterCase& c : cases) {
            // Both records end with three influences, so the starting counts cover an array that
            // must grow, one that already fits and one that must shrink.
            for (int32_t before : {2, 3, 5}) {
                SCOPED_TRACE(std::string(c.name) + " over " + std::to_string(before));
                FbxCluster* cluster = FbxCluster::Create(mManager, c.name);
                // Index 99 and weight 9.0 appear in neither expected list, so any influence that
                // survives the read is noticed.
                for (int32_t i = 0; i < before; ++i) cluster->AppendInfluence(99, 9.0);
                EXPECT_TRUE(
                    AtRecord("Deformer", c.name, [&] { EXPECT_TRUE(mReader->ReadCluster(*cluster)); }));
                ASSERT_EQ(cluster->GetControlPointIndexCount(), int32_t(c.indices.size()));
                for (size_t i = 0; i < c.indices.size(); ++i) {
                    EXPECT_EQ(cluster->GetControlPointIndexData()[i], c.indices[i]);
                    EXPECT_DOUBLE_EQ(cluster->GetControlPointWeightData()[i], c.weights[i]);
                }
            }
        }
    });
}

TEST_F(FbxFileReaderV7DeformersTest, ClusterMatricesAreTheProductsWithTheLink) {
    // Twelve values fill rows 0 to 2 and leave even entry [3][3] at 0. The product's last row is
    // then 0 0 0 0, where an identity last row would have given kLink's own -1 4 2 1.
    double shortTransform[16] = {};
    std::copy_n(kTransform, 12, shortTransform);
    ForEachForm([&] {
        const FbxCluster* full = ReadClusterRecord("Matrices");
        // Stored exactly as the reader set them: the getters recompose without shear.
        ExpectRows(RowsOf(full->StoredBindMatrix(FbxClusterMatrix::eTransform)), Product(kTransform, kLink));
        // The link matrix is the right-hand factor of the other two and is itself stored as the
        // file gives it, shear included.
        ExpectRows(RowsOf(full->StoredBindMatrix(FbxClusterMatrix::eTransformLink)), Rows(kLink, kLink + 16));
        // Entry [3][0] is 5*1 + 6*0 + 7*0.25 - 1 = 5.75, so the associate matrix is the left
        // factor, like the transform.
        ExpectRows(RowsOf(full->StoredBindMatrix(FbxClusterMatrix::eAssociateModel)),
                   Product(kAssociate, kLink));
        EXPECT_TRUE(full->HasBindParentMatrix());
        // The parent matrix is not multiplied by the link. It is a pure translation with no shear
        // to lose, so the getter can be used here.
        ExpectRows(RowsOf(full->GetBindParentMatrix()), Rows(kParent, kParent + 16));

        // 12 values leave the last row 0 0 0 0 before the product.
        const FbxCluster* shortOne = ReadClusterRecord("ShortTransform");
        ExpectRows(RowsOf(shortOne->StoredBindMatrix(FbxClusterMatrix::eTransform)),
                   Product(shortTransform, kLink));

        // Present but empty: the zero matrix; 20 values: the first 16.
        const FbxCluster* empty = ReadClusterRecord("EmptyTransform");
        // A zero matrix times any link stays zero, so this result differs from both a missing
        // record, which leaves the identity, and the link itself.
        ExpectRows(RowsOf(empty->StoredBindMatrix(FbxClusterMatrix::eTransform)), Rows(16, 0.0));
        ExpectRows(RowsOf(empty->StoredBindMatrix(FbxClusterMatrix::eTransformLink)),
                   Rows(kLink, kLink + 16));

        const FbxCluster* none = ReadClusterRecord("NoMatrices");
        ExpectRows(RowsOf(none->GetBindMeshMatrix()), Identity());
        ExpectRows(RowsOf(none->GetBindLinkMatrix()), Identity());
        EXPECT_FALSE(none->HasBindParentMatrix());

        // An "AssociateModel" block without "Transform" sets nothing.
        const FbxCluster* without = ReadClusterRecord("AssociateWithout");
        ExpectRows(RowsOf(without->StoredBindMatrix(FbxClusterMatrix::eAssociateModel)), Identity());
    });
}

TEST_F(FbxFileReaderV7DeformersTest, ChannelAndBindingTablesReadTheirArraysAndEntries) {
    ForEachForm([&] {
        FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "Smile");
        ASSERT_TRUE(
            AtRecord("Deformer", "Smile", [&] { EXPECT_TRUE(mReader->ReadBlendShapeChannel(*channel)); }));
        ASSERT_EQ(channel->FullWeightCount(), 2);
        EXPECT_DOUBLE_EQ(channel->FullWeightData()[0], 100.0);
        EXPECT_DOUBLE_EQ(channel->FullWeightData()[1], 50.0);

        // ReadBindingOperator fills tables as well as operators, so the same call is used on both
        // kinds of object in this test.
        FbxBindingTable* table = FbxBindingTable::Create(mManager, "Table");
        ASSERT_TRUE(
            AtRecord("BindingTable", "Table", [&] { EXPECT_TRUE(mReader->ReadBindingOperator(*table)); }));
        ASSERT_EQ(table->EntryCount(), 2u);
        const FbxBindingTableEntry* first = table->EntryAt(0);
        EXPECT_STREQ(first->GetSource().Text(), "src");
        EXPECT_STREQ(first->GetEntryType(FbxBindingSide::eSource), "FbxPropertyEntry");
        EXPECT_STREQ(first->GetDestination().Text(), "dst");
        EXPECT_STREQ(first->GetEntryType(FbxBindingSide::eDestination), "FbxSemanticEntry");
        // Two values only: the destination and its type are empty.
        const FbxBindingTableEntry* second = table->EntryAt(1);
        EXPECT_STREQ(second->GetSource().Text(), "only");
        EXPECT_STREQ(second->GetEntryType(FbxBindingSide::eSource), "two");
        EXPECT_STREQ(second->GetDestination().Text(), "");
        EXPECT_STREQ(second->GetEntryType(FbxBindingSide::eDestination), "");

        FbxBindingOperator* op = FbxBindingOperator::Create(mManager, "Operator");
        // Only reaching the record is asserted here; the entry count that follows shows whether
        // the read produced anything.
        ASSERT_TRUE(AtRecord("BindingOperator", "Operator", [&] { mReader->ReadBindingOperator(*op); }));
        ASSERT_EQ(op->EntryCount(), 1u);
        EXPECT_STREQ(op->EntryAt(0)->GetDestination().Text(), "c");
    });
}

TEST_F(FbxFileReaderV7DeformersTest, LinkRecordsBecomeClustersOfOneSkin) {
    ForEachForm([&] {
        FbxGeometry* geometry = FbxGeometry::Create(mManager, "TwoLinks");
        ASSERT_TRUE(
            AtRecord("Geometry", "TwoLinks", [&] { EXPECT_TRUE(mReader->ReadDeformerLinks(*geometry)); }));
        // Two link records must share one skin rather than make one each. The assertion also
        // guards the cast and the lookup at index 0.
        ASSERT_EQ(geometry->DeformerCountOfType(FbxDeformer::eSkin), 1);
        const FbxSkin* skin = static_cast<FbxSkin*>(geometry->DeformerOfType(0, FbxDeformer::eSkin));
        ASSERT_EQ(skin->ClusterCount(), 2);
        const FbxCluster* full = skin->ClusterAt(0);
        EXPECT_STREQ(full->GetLinkName().Text(), "Model::BoneA");
        EXPECT_STREQ(full->GetAssociateModelName().Text(), "Model::Hips");
        EXPECT_EQ(full->GetLinkModeCode(), FbxCluster::eTotalOne);
        EXPECT_STREQ(full->UserDataId().Text(), "lid");
        // Plain values, not arrays; the one weight missing reads as 0.
        ASSERT_EQ(full->GetControlPointIndexCount(), 2);
        // Index 3 comes before index 1, so influences keep the order of the record and are not
        // sorted.
        EXPECT_EQ(full->GetControlPointIndexData()[0], 3);
        EXPECT_EQ(full->GetControlPointIndexData()[1], 1);
        EXPECT_DOUBLE_EQ(full->GetControlPointWeightData()[0], 0.5);
        EXPECT_DOUBLE_EQ(full->GetControlPointWeightData()[1], 0.0);
        // The matrices as read back from the cluster, multiplied as affine ones.
        const Rows link = RowsOf(full->GetBindLinkMatrix());
        // The probe recomposes the file's matrices the way the cluster does.
        FbxCluster* probe = FbxCluster::Create(mManager, "probe");
        FbxAffineMatrix transform;
        transform.Assign(kTransform);
        // Setting the matrix and reading it back puts it through the cluster's own recomposition,
        // so the expected product starts from the same rounded values as the reader's.
        probe->SetBindMeshMatrix(transform);
        // Unlike the cluster records, link records are not expected to hold the raw product with
        // kLink. The factor here is the link as GetBindLinkMatrix returns it, without the shear,
        // so using kLink directly would give other numbers.
        ExpectRows(RowsOf(full->StoredBindMatrix(FbxClusterMatrix::eTransform)),
                   AffineProduct(RowsOf(probe->GetBindMeshMatrix()).data(), link.data()));
        FbxAffineMatrix associate;
        associate.Assign(kAssociate);
        probe->SetBindAssociateMatrix(associate);
        ExpectRows(RowsOf(full->StoredBindMatrix(FbxClusterMatrix::eAssociateModel)),
                   AffineProduct(RowsOf(probe->GetBindAssociateMatrix()).data(), link.data()));
        ExpectRows(RowsOf(full->GetBindParentMatrix()), Rows(kParent, kParent + 16));

        // A link record with no influences still makes its cluster, with the name set and a count
        // of 0.
        const FbxCluster* bare = skin->ClusterAt(1);
        EXPECT_STREQ(bare->GetLinkName().Text(), "Model::BoneB");
        EXPECT_EQ(bare->GetControlPointIndexCount(), 0);
    });
}

TEST_F(FbxFileReaderV7DeformersTest, LinkRecordsJoinASkinTheGeometryHasAndNeedTheOption) {
    ForEachForm([&] {
        FbxGeometry* geometry = FbxGeometry::Create(mManager, "OneLink");
        FbxSkin* existing = FbxSkin::Create(mManager, "Existing");
        // Attached before the read, so the reader meets a geometry that already has a skin. The
        // count must stay 1 and the new cluster must land in this one.
        geometry->AttachDeformer(existing);
        ASSERT_TRUE(AtRecord("Geometry", "OneLink", [&] { mReader->ReadDeformerLinks(*geometry); }));
        EXPECT_EQ(geometry->DeformerCountOfType(FbxDeformer::eSkin), 1);
        ASSERT_EQ(existing->ClusterCount(), 1);
        EXPECT_STREQ(existing->ClusterAt(0)->GetLinkName().Text(), "Model::BoneC");

        mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", false);
        // The reader is already open, so the changed setting has to be loaded into it before the
        // next read. The next form expects links again and therefore depends on Renew to bring the
        // option back.
        mReader->LoadReadOptions();
        FbxGeometry* skipped = FbxGeometry::Create(mManager, "Skipped");
        ASSERT_TRUE(AtRecord("Geometry", "OneLink", [&] { mReader->ReadDeformerLinks(*skipped); }));
        // No deformer of any kind may appear, so an empty skin left behind would fail too.
        EXPECT_EQ(skipped->DeformerCount(), 0);
    });
}

}  // namespace vuvuvu::fbx7_deformers_test
