#pragma once
// A class template with a few declared properties and typed shortcuts, shared by
// the property-table tests.

#include <gtest/gtest.h>

#include <vector>

#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu::test {

constexpr auto kExact = FbxNameMatch::eExact;

// Names live in the process-wide pool, which outlives every table of a test.
class PropertyTableTest : public ::testing::Test {
protected:
    void SetUp() override { FbxNamePool::Create(); }

    // "Visibility" (double, 1), "Hidden" (bool), "Count" (int, 7) under the root of
    // a class template, each declared with flag 0x1.
    void MakeClassTemplate() {
        classTemplate = FbxPropertyTable::CreateRootTable("FbxNode", FbxValueType{});
        visibility = Declare("Visibility", FbxValueType::Number);
        hidden = Declare("Hidden", FbxValueType::Bool);
        count = Declare("Count", FbxValueType::Integer);
        SetDouble(*classTemplate, visibility, 1.0, false);
        SetInt(*classTemplate, count, 7, false);
    }

    int32_t Declare(const char* name, FbxValueType code) {
        const int32_t id = classTemplate->AddCodedChild(0, name, code);
        classTemplate->SetFlags(id, eFbxPropertyDeclared, true);
        return id;
    }

    static double GetDouble(const FbxPropertyTable& table, int32_t id) {
        double value = -12345;
        EXPECT_TRUE(table.GetValue(id, &value, FbxValueType::Number));
        return value;
    }
    static bool SetDouble(FbxPropertyTable& table, int32_t id, double value, bool check) {
        return table.SetValue(id, &value, FbxValueType::Number, check);
    }
    static int32_t GetInt(const FbxPropertyTable& table, int32_t id) {
        int32_t value = -12345;
        EXPECT_TRUE(table.GetValue(id, &value, FbxValueType::Integer));
        return value;
    }
    static bool SetInt(FbxPropertyTable& table, int32_t id, int32_t value, bool check) {
        return table.SetValue(id, &value, FbxValueType::Integer, check);
    }

    // The ids this table holds itself, in order.
    static std::vector<int32_t> OwnIds(const FbxPropertyTable& table) {
        std::vector<int32_t> ids;
        for (int32_t id = 0; id < table.GetIdCount(); ++id) {
            if (table.GetOwnEntry(id)) ids.push_back(id);
        }
        return ids;
    }

    // The walks, gathered.
    static std::vector<int32_t> Children(const FbxPropertyTable& table, int32_t parent) {
        std::vector<int32_t> ids;
        for (int32_t id = table.GetFirstChild(parent); id != -1; id = table.GetNextSibling(id))
            ids.push_back(id);
        return ids;
    }
    static std::vector<int32_t> Descendants(const FbxPropertyTable& table, int32_t ancestor) {
        std::vector<int32_t> ids;
        for (int32_t id = table.GetFirstDescendant(ancestor); id != -1;
             id = table.GetNextDescendant(ancestor, id)) {
            ids.push_back(id);
        }
        return ids;
    }

    FbxOwned<FbxPropertyTable> classTemplate;
    int32_t visibility = -1;
    int32_t hidden = -1;
    int32_t count = -1;
};

}  // namespace vuvuvu::test
