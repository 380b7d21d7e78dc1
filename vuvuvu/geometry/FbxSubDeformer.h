#pragma once
// The base of what a deformer holds per influence: skin clusters and blend-shape
// channels. It sits directly under FbxObject, beside FbxDeformer rather than
// below it, so a search for deformers never yields clusters.

#include <cstdint>

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxSubDeformer : public FbxObject {
public:
    // The numbers SubDeformerTypeCode answers.
    enum SubDeformerType : int32_t {
        eUnknown = 0,
        eCluster = 1,
        eBlendShapeChannel = 2,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    virtual int32_t SubDeformerTypeCode() const { return eUnknown; }

    // Set from the "MultiLayer" field of old files; nothing reads it back.
    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

private:
    bool mMultiLayer = false;
};

}  // namespace vuvuvu
