#pragma once
// What a document says about itself: where it was read from and where its source
// lies, which application wrote it first and which last, the six descriptive texts
// of its metadata and its thumbnail. Every document owns one; the readers fill it
// from a file's scene information.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxDocumentInfo : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxDocumentInfo* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager and connected to the container.
    static FbxDocumentInfo* Create(FbxObject* container, const char* name);

    FbxDocumentInfo(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void DeclareProperties(bool firstInstance) override;
    // No teardown of its own: the thumbnail's connection goes with the table, as
    // every property's but the root's does. Emptying first would need memory (a
    // filtered look-up, checked writes) that a dying object may not have.

    // Empties the texts, the thumbnail and what "Original", "LastSaved" and
    // "DocumentEmbeddedUrl" hold; the two document URLs stay.
    void Clear();

    // Null when the source of "SceneThumbnail" is not a thumbnail.
    FbxObject* GetSceneThumbnail() const;
    // Replaces the thumbnail (the old one is only disconnected); null only disconnects.
    void SetSceneThumbnail(FbxObject* thumbnail);

    // The six descriptive texts: plain fields, which property copies and templates
    // do not reach.
    struct MetaData {
        FbxCharString title;
        FbxCharString subject;
        FbxCharString author;
        FbxCharString keywords;
        FbxCharString revision;
        FbxCharString comment;
    };
    MetaData& Texts() { return mTexts; }
    const MetaData& Texts() const { return mTexts; }

    // Which application wrote the document first ("Original") or last ("LastSaved").
    struct Application {
        FbxPropertyRef vendor;
        FbxPropertyRef name;
        FbxPropertyRef version;
        FbxPropertyRef dateTimeGmt;
    };
    const FbxPropertyRef& DocumentUrl() const { return mDocumentUrl; }
    const FbxPropertyRef& SrcDocumentUrl() const { return mSrcDocumentUrl; }
    const FbxPropertyRef& DocumentEmbeddedUrl() const { return mDocumentEmbeddedUrl; }
    const Application& Original() const { return mOriginal; }
    const FbxPropertyRef& OriginalFileName() const { return mOriginalFileName; }
    const Application& LastSaved() const { return mLastSaved; }

private:
    MetaData mTexts;
    FbxPropertyRef mDocumentUrl;
    FbxPropertyRef mSrcDocumentUrl;
    FbxPropertyRef mOriginalCompound;
    Application mOriginal;
    FbxPropertyRef mOriginalFileName;
    FbxPropertyRef mLastSavedCompound;
    Application mLastSaved;
    FbxPropertyRef mDocumentEmbeddedUrl;
    FbxPropertyRef mSceneThumbnail;
};

}  // namespace vuvuvu
