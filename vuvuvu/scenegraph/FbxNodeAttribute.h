#pragma once
// The base of everything a node can carry: skeletons, cameras, lights, nulls,
// markers and every kind of geometry. An attribute is a source of the root
// property of each node that uses it; one attribute may serve several nodes.

#include <cstdint>

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxNode;

class FbxNodeAttribute : public FbxObject {
public:
    // What GetAttributeType answers; 12 belongs to no class.
    enum AttributeType : int32_t {
        eUnknown = 0,
        eNull = 1,
        eMarker = 2,
        eSkeleton = 3,
        eMesh = 4,
        eNurbs = 5,
        ePatch = 6,
        eCamera = 7,
        eCameraStereo = 8,
        eCameraSwitcher = 9,
        eLight = 10,
        eOpticalReference = 11,
        eNurbsCurve = 13,
        eTrimNurbsSurface = 14,
        eBoundary = 15,
        eNurbsSurface = 16,
        eShape = 17,
        eLODGroup = 18,
        eSubDiv = 19,
        eCachedEffect = 20,
        eLine = 21,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxNodeAttribute* Create(FbxObjectManager* manager, const char* name);

    FbxNodeAttribute(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;
    virtual int32_t GetAttributeType() const { return eUnknown; }

    // The index-th node using the attribute, in connection order; null past the last.
    FbxNode* GetNode(int32_t index = 0) const;
    int32_t GetNodeCount() const { return CountDestinationNodes(); }

    FbxPropertyRef Color;
};

}  // namespace vuvuvu
