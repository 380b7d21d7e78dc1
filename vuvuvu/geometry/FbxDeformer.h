#pragma once
// The base of the deformers a geometry carries as connected sources: skins,
// blend shapes and vertex caches. Each answers its kind through DeformerTypeCode.

#include <cstdint>

#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxDeformer : public FbxObject {
public:
    // The numbers DeformerTypeCode answers.
    enum DeformerType : int32_t {
        eUnknown = 0,
        eSkin = 1,
        eBlendShape = 2,
        eVertexCache = 3,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void BuildPropertyTable(const FbxObject* source) override;
    virtual int32_t DeformerTypeCode() const { return eUnknown; }

    // Set from the "MultiLayer" field of old files; nothing reads it back.
    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

private:
    bool mMultiLayer = false;
};

}  // namespace vuvuvu
