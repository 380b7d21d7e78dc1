#pragma once
// One object manager per test, so every test starts from fresh process-wide tables.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

constexpr int32_t kDiffuse = FbxLayerKind::eDiffuseTexture;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // The names of the object's properties in table order.
    static std::vector<std::string> PropertyNames(const FbxObject& object) {
        std::vector<std::string> names;
        for (FbxPropertyRef p = object.RootProperty().GetFirstChild(); p.IsValid(); p = p.GetNextSibling()) {
            names.push_back(p.GetNameText());
        }
        return names;
    }

    static FbxPropertyRef Property(const FbxObject& object, const char* name) {
        return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
    }

    FbxObjectManager* mManager = nullptr;
};

}  // namespace vuvuvu
