#pragma once
// The property templates of a file's Definitions, one per class: every object the
// readers create starts from its class's template before its own property block is
// read, so that block only states what differs. The map owns its template objects;
// they are never in the manager's lists.

#include <cstdint>

#include "vuvuvu/base/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxObject;
class FbxPropertyRef;

class FbxObjectTemplateMap {
public:
    // The 23 property flag bits a template may set for its objects.
    static constexpr int32_t kTemplateFlagBits = 23;

    FbxObjectTemplateMap() = default;
    ~FbxObjectTemplateMap() { Clear(); }
    FbxObjectTemplateMap(const FbxObjectTemplateMap&) = delete;
    FbxObjectTemplateMap& operator=(const FbxObjectTemplateMap&) = delete;

    // Takes the template. True when the class has a template afterwards: the first
    // template of a class stays in force and a later one is destroyed. False, the
    // template destroyed, for an empty class handle.
    bool Add(FbxClassHandle objectClass, FbxObject* templateObject);
    // The template of exactly this class (parents are not searched), or null.
    FbxObject* Find(FbxClassHandle objectClass) const;
    int32_t Count() const { return mTemplates.Count(); }

    // Brings the template of the object's runtime class onto it, inside one property
    // batch: properties the object lacks are created like the template's, values the
    // object still takes from its class default become the template's, and flag bits
    // the object does not set itself follow the template's own. False for a null
    // object or a class without template.
    bool ApplyTemplate(FbxObject* object) const;
    // Destroys every template and empties the map.
    void Clear();

    // Whether the property sets any of the template flag bits itself.
    static bool HasOverriddenFlags(const FbxPropertyRef& property);

private:
    FbxRedBlackMap<FbxClassInfo*, FbxObject*> mTemplates;
};

}  // namespace vuvuvu
