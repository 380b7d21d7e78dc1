/*
 * Declares the properties in which a document describes its origin and its last save, and reads,
 * copies and empties them. DeclareProperties must run first, since it fills the handles through
 * which the other methods work. The descriptive texts are plain fields outside the property table,
 * so CopyFrom and Clear treat them separately. The thumbnail is no stored value but a connection
 * to another object, so setting it means disconnecting and connecting, and reading it means
 * looking through the property's sources.
 */
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"

#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxDocumentInfo::ClassId;

namespace {

// The value is passed by address together with a type tag, so the tag must name the real type of
// what is pointed at. StoreDate follows the same rule.
bool StoreText(const FbxPropertyRef& property, const FbxCharString& text) {
    return property.SetValueTyped(&text, FbxValueType::String, true);
}

bool StoreDate(const FbxPropertyRef& property, const FbxCalendarTime& date) {
    return property.SetValueTyped(&date, FbxValueType::DateTime, true);
}

}  // namespace

FbxObject* FbxDocumentInfo::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxDocumentInfo>(manager, name, source);
}

FbxDocumentInfo* FbxDocumentInfo::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxDocumentInfo*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxDocumentInfo* FbxDocumentInfo::Create(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxDocumentInfo*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

// The lambdas share the defaults and firstInstance, so that every property of one kind is declared
// alike. A compound has to be declared before its children, which are placed under the handle it
// returns.
void FbxDocumentInfo::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    const FbxCalendarTime noDate;
    auto text = [&](const FbxPropertyRef& parent, const char* name, const FbxDataTypeRef& type,
                    uint32_t extraFlags) {
        return FbxDeclareProperty(parent, name, type, firstInstance, &empty, FbxValueType::String,
                                  extraFlags);
    };
    auto date = [&](const FbxPropertyRef& parent, const char* name) {
        return FbxDeclareProperty(parent, name, FbxDateTimeDataType, firstInstance, &noDate,
                                  FbxValueType::DateTime);
    };
    auto compound = [&](const char* name) {
        return FbxDeclareProperty(root, name, FbxCompoundDataType, firstInstance, nullptr, FbxValueType{});
    };
    // Called once for each compound, so a name such as "ApplicationName" exists under both
    // "Original" and "LastSaved". A search by that name has to start from the right compound.
    auto application = [&](const FbxPropertyRef& parent, Application& out) {
        out.vendor = text(parent, "ApplicationVendor", FbxKStringDataType, 0);
        out.name = text(parent, "ApplicationName", FbxKStringDataType, 0);
        out.version = text(parent, "ApplicationVersion", FbxKStringDataType, 0);
    };

    mDocumentUrl = text(root, "DocumentUrl", FbxUrlDataType, 0);
    mSrcDocumentUrl = text(root, "SrcDocumentUrl", FbxUrlDataType, 0);
    mOriginalCompound = compound("Original");
    application(mOriginalCompound, mOriginal);
    mOriginal.dateTimeGmt = date(mOriginalCompound, "DateTime_GMT");
    mOriginalFileName = text(mOriginalCompound, "FileName", FbxKStringDataType, 0);
    mLastSavedCompound = compound("LastSaved");
    application(mLastSavedCompound, mLastSaved);
    mLastSaved.dateTimeGmt = date(mLastSavedCompound, "DateTime_GMT");
    // Both stay out of the files the writers make.
    mDocumentEmbeddedUrl = text(root, "DocumentEmbeddedUrl", FbxUrlDataType, eFbxPropertyNotSavable);
    mSceneThumbnail = FbxDeclareProperty(root, "SceneThumbnail", FbxObjectDataType, firstInstance, nullptr,
                                         FbxValueType::Reference, eFbxPropertyNotSavable);
}

FbxObject& FbxDocumentInfo::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    // The base copy works on the object and its properties; these fields lie outside them and need
    // a copy of their own.
    mTexts = static_cast<const FbxDocumentInfo&>(other).mTexts;
    return *this;
}

void FbxDocumentInfo::Clear() {
    mTexts = MetaData();
    // The thumbnail is only disconnected, not destroyed, and only if the owner agrees to the
    // change.
    if (mSceneThumbnail.NotifyOwnerBeforeSet()) mSceneThumbnail.DisconnectAllSourceObjects();
    const FbxCharString empty;
    const FbxCalendarTime noDate;
    for (const Application* application : {&mOriginal, &mLastSaved}) {
        StoreText(application->name, empty);
        StoreText(application->vendor, empty);
        StoreText(application->version, empty);
        // Only "Original" has a file name, so the pass for "LastSaved" leaves this out.
        if (application == &mOriginal) StoreText(mOriginalFileName, empty);
        StoreDate(application->dateTimeGmt, noDate);
    }
    StoreText(mDocumentEmbeddedUrl, empty);
}

// Returns null when the owner refuses the read, when no whole object is connected, or when the
// object found is of another class.
FbxObject* FbxDocumentInfo::GetSceneThumbnail() const {
    if (!mSceneThumbnail.NotifyOwnerBeforeGet()) return nullptr;
    // The first object among the property's own sources, found by a walk and not
    // a filtered look-up, whose list would take memory: a scene asks as it goes.
    FbxObject* source = nullptr;
    const int32_t count = mSceneThumbnail.CountSources();
    for (int32_t i = 0; i < count && !source; ++i) {
        const FbxPropertyRef peer = mSceneThumbnail.GetSource(i);
        // Id 0 is the root property, which stands for the object as a whole. A source that is some
        // other property of an object is passed over, and the loop ends at the first whole object.
        if (peer.GetId() == 0) source = peer.GetOwner();
    }
    // Thumbnails belong to the scene extras, known here by class name.
    const FbxClassHandle thumbnailClass = FbxUpper().thumbnail.Get();
    // Only that first object is tested: if it is no thumbnail the result is null, even when a
    // later source would be one.
    if (!source || !source->GetRuntimeClassHandle().Inherits(thumbnailClass)) return nullptr;
    return source;
}

void FbxDocumentInfo::SetSceneThumbnail(FbxObject* thumbnail) {
    if (!mSceneThumbnail.NotifyOwnerBeforeSet()) return;
    mSceneThumbnail.DisconnectAllSourceObjects();
    // The old thumbnail is already gone at this point, so a null argument or a refused connection
    // leaves the property with no source. The value is made local and the owner told only after a
    // connection that succeeded.
    if (!thumbnail || !mSceneThumbnail.ConnectSourceObject(thumbnail, 0)) return;
    mSceneThumbnail.SetValueSource(FbxPropertyLocalMode::eMakeLocal);
    mSceneThumbnail.NotifyOwnerValueSet();
}

}  // namespace vuvuvu
