#pragma once
// A texture described by an opaque data blob ("BlobProp").

#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxBlobValue.h"

namespace vuvuvu {

class FbxProceduralTexture : public FbxTexture {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxProceduralTexture* Create(FbxObjectManager* manager, const char* name);

    using FbxTexture::FbxTexture;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void ResetState() override;

    // An empty blob when the property is missing.
    void BlobValue(FbxBlobValue& blob) const;
    void SetBlobValue(const FbxBlobValue& blob);
    // Resets the texture's fields and empties the blob.
    void ResetBlob();

    const FbxPropertyRef& BlobProp() const { return mBlobProp; }

private:
    FbxPropertyRef mBlobProp;
};

}  // namespace vuvuvu
