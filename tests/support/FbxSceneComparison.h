#pragma once
// Whether two readers made the same scene: the same objects (by class and name), the
// same properties on each (data type, flags, value) and the same connections. The
// differences come back as lines, so a failing cross-check says what differs rather
// than only that something does.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu::testing {

struct FbxComparisonRules {
    // Flag bits compared; the rest (bits a reader sets for itself, say) are not.
    uint32_t flagMask = 0x2 | 0x4 | 0x10 | 0x20;
    // Properties whose hierarchical names the formats are known to differ in.
    std::vector<std::string> ignoredProperties;
};

inline bool FbxComparisonIgnores(const FbxComparisonRules& rules, const std::string& name) {
    for (const std::string& ignored : rules.ignoredProperties) {
        if (ignored == name) return true;
    }
    return false;
}

// Every property of either object against the same hierarchical name on the other.
inline void CompareObjectProperties(const FbxObject& a, const FbxObject& b, const FbxComparisonRules& rules,
                                    std::vector<std::string>& differences) {
    const std::string owner = std::string(a.GetName()) + ": ";
    const FbxPropertyRef rootA = a.RootProperty(), rootB = b.RootProperty();
    for (FbxPropertyRef p = rootA.GetFirstDescendant(); p.IsValid(); p = rootA.GetNextDescendant(p)) {
        const std::string name = p.GetHierarchicalName().Text();
        if (FbxComparisonIgnores(rules, name)) continue;
        const FbxPropertyRef q = rootB.FindByPath(name.c_str(), "|", FbxNameMatch::eExact);
        if (!q.IsValid()) {
            differences.push_back(owner + name + " missing on the second");
            continue;
        }
        if (std::string(p.GetDataType().GetNameText()) != q.GetDataType().GetNameText()) {
            differences.push_back(owner + name + " data type " + p.GetDataType().GetNameText() + " / " +
                                  q.GetDataType().GetNameText());
        }
        if ((p.GetFlags() & rules.flagMask) != (q.GetFlags() & rules.flagMask)) {
            differences.push_back(owner + name + " flags " + std::to_string(p.GetFlags() & rules.flagMask) +
                                  " / " + std::to_string(q.GetFlags() & rules.flagMask));
        }
        // References and compounds hold no value of their own.
        const FbxValueType type = p.GetValueType();
        const bool valued = type != FbxValueType::Reference && type != FbxValueType{};
        if (valued && !p.HasSameValue(q)) {
            differences.push_back(owner + name + " value " + p.GetStringValue().Text() + " / " +
                                  q.GetStringValue().Text());
        }
    }
    for (FbxPropertyRef q = rootB.GetFirstDescendant(); q.IsValid(); q = rootB.GetNextDescendant(q)) {
        const std::string name = q.GetHierarchicalName().Text();
        if (FbxComparisonIgnores(rules, name)) continue;
        if (!rootA.FindByPath(name.c_str(), "|", FbxNameMatch::eExact).IsValid()) {
            differences.push_back(owner + name + " missing on the first");
        }
    }
}

inline std::string FbxComparisonKey(const FbxObject& object) {
    return std::string(object.GetRuntimeClassHandle().Name()) + "/" + object.GetName();
}

// The objects of two managers, matched by class and name, with their properties and
// the class and name of each source they are connected to.
inline std::vector<std::string> CompareManagers(const FbxObjectManager& a, const FbxObjectManager& b,
                                                const FbxComparisonRules& rules = {}) {
    std::vector<std::string> differences;
    std::map<std::string, const FbxObject*> second;
    for (int32_t i = 0; i < b.GetObjectCount(); ++i)
        second.emplace(FbxComparisonKey(*b.GetObjectAt(i)), b.GetObjectAt(i));
    for (int32_t i = 0; i < a.GetObjectCount(); ++i) {
        const FbxObject& object = *a.GetObjectAt(i);
        const auto match = second.find(FbxComparisonKey(object));
        if (match == second.end()) {
            differences.push_back(FbxComparisonKey(object) + " missing on the second");
            continue;
        }
        const FbxObject& other = *match->second;
        second.erase(match);
        CompareObjectProperties(object, other, rules, differences);
        std::vector<std::string> sourcesA, sourcesB;
        for (int32_t s = 0; s < object.GetSourceObjectCount(); ++s)
            sourcesA.push_back(FbxComparisonKey(*object.GetSourceObject(s)));
        for (int32_t s = 0; s < other.GetSourceObjectCount(); ++s)
            sourcesB.push_back(FbxComparisonKey(*other.GetSourceObject(s)));
        if (sourcesA != sourcesB) differences.push_back(FbxComparisonKey(object) + " sources differ");
    }
    for (const auto& [key, object] : second) differences.push_back(key + " missing on the first");
    return differences;
}

}  // namespace vuvuvu::testing
