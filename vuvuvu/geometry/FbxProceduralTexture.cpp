/*
 * Keeps a texture's blob in a property rather than in a field, so it is copied along with the
 * other property values. DeclareProperties stores the property handle that BlobValue and
 * SetBlobValue go through; until that handle is valid, reads give an empty blob and writes do
 * nothing. Building the property table and resetting the state both end in ResetBlob.
 */
#include "vuvuvu/geometry/FbxProceduralTexture.h"

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxProceduralTexture::ClassId;

FbxObject* FbxProceduralTexture::Allocate(FbxObjectManager* manager, const char* name,
                                          const FbxObject* source) {
    return AllocateAs<FbxProceduralTexture>(manager, name, source);
}

FbxProceduralTexture* FbxProceduralTexture::Create(FbxObjectManager* manager, const char* name) {
    return manager ? static_cast<FbxProceduralTexture*>(manager->CreateObjectOfClass(ClassId, name))
                   : nullptr;
}

void FbxProceduralTexture::BuildPropertyTable(const FbxObject* source) {
    FbxTexture::BuildPropertyTable(source);
    // Runs after the base has built its table, so the texture fields and the blob start from their
    // reset values.
    ResetBlob();
}

void FbxProceduralTexture::DeclareProperties(bool firstInstance) {
    FbxTexture::DeclareProperties(firstInstance);
    const FbxBlobValue empty;
    mBlobProp = FbxDeclareProperty(RootProperty(), "BlobProp", FbxBlobDataType, firstInstance, &empty,
                                   FbxValueType::Blob);
}

void FbxProceduralTexture::ResetState() {
    ResetFields();
    ResetBlob();
}

void FbxProceduralTexture::BlobValue(FbxBlobValue& blob) const {
    // Cleared first, so a caller's old contents never survive when the property is missing.
    blob = FbxBlobValue();
    if (mBlobProp.IsValid()) mBlobProp.GetValueTyped(&blob, FbxValueType::Blob);
}

void FbxProceduralTexture::SetBlobValue(const FbxBlobValue& blob) {
    if (mBlobProp.IsValid()) mBlobProp.SetValueTyped(&blob, FbxValueType::Blob, false);
}

void FbxProceduralTexture::ResetBlob() {
    ResetFields();
    SetBlobValue(FbxBlobValue());
}

FbxObject& FbxProceduralTexture::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    // The blob travels with the property values.
    FbxTexture::CopyFrom(other);
    return *this;
}

}  // namespace vuvuvu
