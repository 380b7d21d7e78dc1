/*
 * Keeps a texture's file, relative and media names beside two boolean properties, and passes new
 * file names on to a connected video clip. An assignment stores the text here first and then hands
 * it to the clip, which may call back with the same text. Copying writes the name members directly
 * and so stays out of that exchange.
 */
#include "vuvuvu/geometry/FbxFileTexture.h"

#include <cstring>

#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxVideo.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxFileTexture::ClassId;

namespace {

bool IsEmptyText(const char* text) {
    return !text || !*text;
}

}  // namespace

FbxObject* FbxFileTexture::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxFileTexture>(manager, name, source);
}

FbxFileTexture* FbxFileTexture::Create(FbxObjectManager* manager, const char* name) {
    return manager ? static_cast<FbxFileTexture*>(manager->CreateObjectOfClass(ClassId, name)) : nullptr;
}

FbxFileTexture* FbxFileTexture::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxFileTexture*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxFileTexture::BuildPropertyTable(const FbxObject* source) {
    FbxTexture::BuildPropertyTable(source);
    ResetFields();
}

void FbxFileTexture::DeclareProperties(bool firstInstance) {
    FbxTexture::DeclareProperties(firstInstance);
    const bool off = false;
    // Both properties default to off, so MaterialUseCode answers 1 until "UseMaterial" is switched
    // on.
    mUseMaterial = FbxDeclareProperty(RootProperty(), "UseMaterial", FbxBoolDataType, firstInstance, &off,
                                      FbxValueType::Bool);
    mUseMipMap = FbxDeclareProperty(RootProperty(), "UseMipMap", FbxBoolDataType, firstInstance, &off,
                                    FbxValueType::Bool);
}

bool FbxFileTexture::AssignFileName(const char* text) {
    if (IsEmptyText(text)) return false;
    // Text is stored as given before the clip hears of it; a refused null or empty text reaches
    // neither.
    mFileName = text;
    SyncClipFileName(text);
    return true;
}

bool FbxFileTexture::AssignRelativeFileName(const char* text) {
    if (IsEmptyText(text)) return false;
    mRelativeFileName = text;
    SyncClipRelativeFileName(text);
    return true;
}

void FbxFileTexture::AssignMediaName(const char* text) {
    // Unlike the two file names, an empty or null text is accepted here and clears the name; no
    // clip is told.
    mMediaName = text ? text : "";
}

// The clip renames this texture in turn; the equal-text test ends the exchange.
void FbxFileTexture::SyncClipFileName(const char* text) {
    // Index 0 picks the first connected video; further ones are not renamed.
    auto* clip = static_cast<FbxVideo*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxVideo::ClassId), 0));
    if (clip && std::strcmp(clip->GetFileName().Text(), text) != 0) clip->SetFileName(text);
}

void FbxFileTexture::SyncClipRelativeFileName(const char* text) {
    auto* clip = static_cast<FbxVideo*>(
        RootProperty().GetSourceObject(FbxObjectFilter::ForClass(FbxVideo::ClassId), 0));
    if (clip && std::strcmp(clip->GetRelativeFileName().Text(), text) != 0) clip->SetRelativeFileName(text);
}

int32_t FbxFileTexture::MaterialUseCode() const {
    return FbxReadProperty<bool>(mUseMaterial, FbxValueType::Bool) ? 0 : 1;
}

void FbxFileTexture::SetMaterialUseCode(int32_t code) {
    // Every code but 0 switches the property off, so setting 7 reads back as 1.
    FbxWriteProperty(mUseMaterial, FbxValueType::Bool, code == 0);
}

bool FbxFileTexture::IsEqual(const FbxFileTexture& other) const {
    // The relative file name is not compared here, so it may differ between textures that count as
    // equal.
    return FbxTexture::IsEqual(other) && MaterialUseCode() == other.MaterialUseCode() &&
           std::strcmp(mFileName.Text(), other.mFileName.Text()) == 0 &&
           std::strcmp(mMediaName.Text(), other.mMediaName.Text()) == 0;
}

FbxObject& FbxFileTexture::CopyFrom(const FbxObject& other) {
    // The class test is what makes the downcast below valid, and a mismatch leaves this texture
    // unchanged.
    if (&other == this || !SameClassAs(other)) return *this;
    FbxTexture::CopyFrom(other);
    const FbxFileTexture& source = static_cast<const FbxFileTexture&>(other);
    // Assigned directly because the Assign calls refuse empty text: an empty source name has to
    // replace the old one here.
    mFileName = source.mFileName;
    mRelativeFileName = source.mRelativeFileName;
    mMediaName = source.mMediaName;
    SetModelUVScaling(source.ModelUVScaling());
    SetModelUVTranslation(source.ModelUVTranslation());
    return *this;
}

}  // namespace vuvuvu
