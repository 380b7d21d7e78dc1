#pragma once
// Internal to the library: the sources of one class on an object's root
// property, for walks that ask for many of them. The object-level queries make
// their class filter on every call; this makes it once.

#include <cstdint>

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"

namespace vuvuvu {

class FbxSourcesOfClass {
public:
    explicit FbxSourcesOfClass(FbxClassHandle objectClass)
        : mFilter(FbxObjectFilter::Combine(FbxObjectFilter::ForClass(FbxObject::ClassId),
                                           FbxObjectFilter::ForClass(objectClass))) {}

    int32_t Count(const FbxObject& object) const {
        return object.RootProperty().CountSourcesByFilter(mFilter);
    }
    // Null outside the sources.
    FbxObject* At(const FbxObject& object, int32_t index) const {
        return object.RootProperty().GetSourceByFilter(mFilter, index).GetOwner();
    }

private:
    FbxFilterHandle mFilter;
};

}  // namespace vuvuvu
