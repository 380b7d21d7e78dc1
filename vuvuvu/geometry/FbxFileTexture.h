#pragma once
// A texture whose image is known by its file name. The names are kept exactly as
// given: nothing here opens, checks or rewrites them. They come from scene files
// and are untrusted text to whoever later uses them as paths.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/scenegraph/FbxTextureFileNames.h"

namespace vuvuvu {

class FbxFileTexture : public FbxTexture, public FbxTextureFileNames {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxFileTexture* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxFileTexture* CreateInContainer(FbxObject* container, const char* name);

    using FbxTexture::FbxTexture;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;

    // A null or empty text changes nothing and answers false. A video connected
    // as a source is told the new name.
    bool AssignFileName(const char* text) override;
    bool AssignRelativeFileName(const char* text) override;
    void AssignMediaName(const char* text) override;
    FbxCharString FileNameText() const override { return mFileName; }
    FbxCharString RelativeFileNameText() const override { return mRelativeFileName; }
    FbxCharString MediaNameString() const override { return mMediaName; }

    // 0 when "UseMaterial" is on, 1 when off.
    int32_t MaterialUseCode() const;
    void SetMaterialUseCode(int32_t code);
    // Also the file name, the media name and "UseMaterial" must match.
    bool IsEqual(const FbxFileTexture& other) const;

    const FbxPropertyRef& UseMaterial() const { return mUseMaterial; }
    const FbxPropertyRef& UseMipMap() const { return mUseMipMap; }

private:
    void SyncClipFileName(const char* text);
    void SyncClipRelativeFileName(const char* text);

    FbxPropertyRef mUseMaterial;
    FbxPropertyRef mUseMipMap;
    FbxCharString mFileName;
    FbxCharString mRelativeFileName;
    FbxCharString mMediaName;
};

}  // namespace vuvuvu
