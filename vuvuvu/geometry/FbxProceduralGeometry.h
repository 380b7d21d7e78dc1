#pragma once
// A geometry with no data of its own, made only through the class registry.

#include "vuvuvu/geometry/FbxGeometry.h"

namespace vuvuvu {

class FbxProceduralGeometry : public FbxGeometry {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    using FbxGeometry::FbxGeometry;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
};

}  // namespace vuvuvu
