/*
 * Wraps each test between creating and destroying a manager, through which the builders make their
 * objects, and adds the two ways of comparing matrices: within a tolerance and exactly.
 */
#pragma once
// One object manager per test, so every test starts from fresh process-wide
// tables, and small builders for skins, clusters and matrices.

#include <gtest/gtest.h>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

class DeformerTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // The builders need the manager from SetUp, and what they return must not be used after
    // TearDown.
    FbxNode* Node(const char* name) { return FbxNode::Create(mManager, name); }
    FbxSkin* Skin(const char* name) { return FbxSkin::Create(mManager, name); }
    FbxCluster* Cluster(const char* name) { return FbxCluster::Create(mManager, name); }

    FbxObjectManager* mManager = nullptr;
};

// Rows 0 to 2 the 3x3 block, row 3 the translation.
inline FbxAffineMatrix Rows(const double (&rows)[4][4]) {
    return FbxAffineMatrix(FbxVec4(rows[0][0], rows[0][1], rows[0][2], rows[0][3]),
                           FbxVec4(rows[1][0], rows[1][1], rows[1][2], rows[1][3]),
                           FbxVec4(rows[2][0], rows[2][1], rows[2][2], rows[2][3]),
                           FbxVec4(rows[3][0], rows[3][1], rows[3][2], rows[3][3]));
}

// Uses EXPECT, not ASSERT, so one run reports every differing element with its place.
inline void ExpectNearMatrix(const FbxAffineMatrix& actual, const FbxAffineMatrix& expected,
                             double tolerance) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(actual.ElementAt(row, column), expected.ElementAt(row, column), tolerance)
                << "row " << row << ", column " << column;
        }
    }
}

// Compares with no tolerance, for values that must be stored unchanged. By the rules of double
// comparison 0.0 equals -0.0, and a NaN makes the result false even against itself.
inline bool SameDoubles(const FbxAffineMatrix& a, const FbxAffineMatrix& b) {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (a.ElementAt(row, column) != b.ElementAt(row, column)) return false;
        }
    }
    return true;
}

}  // namespace vuvuvu
