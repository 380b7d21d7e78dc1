#pragma once
// The unit a file is read into: a collection whose members are the objects of one
// file, with the document's information object, one take record per animation
// stack that a file's takes describe, and the properties "SourceObject" and
// "ActiveAnimStackName". Scenes and libraries are documents. A document may be a
// member of another; the documents it sits in never include itself.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxOwnedObject.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {

class FbxErrorState;

class FbxDocument : public FbxCollection, public FbxDocumentInfoHolder {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxDocument* Create(FbxObjectManager* manager, const char* name);
    // Null when the container or its manager is missing.
    static FbxDocument* CreateInContainer(FbxObject* container, const char* name);

    FbxDocument(FbxObjectManager* manager, const char* name) : FbxCollection(manager, name) {}
    ~FbxDocument() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void ShrinkToFit() override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    void TearDown(bool recursive) override;
    FbxPeripheral* GetPeripheral() const override { return mPeripheral; }
    // Leaves the current owner and joins the given one; refused (false, nothing
    // changed) when the given document is this one or sits inside it.
    bool SetOwnerDocument(FbxObject* document) override;
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;
    // As the destination, an object asking to join.
    static constexpr FbxHeardConnectionEvents<FbxDocument> kHeardConnectionEvents{
        FbxCollection::kHeardConnectionEvents.asSource,
        static_cast<uint8_t>(FbxCollection::kHeardConnectionEvents.asDestination |
                             FbxEventBit(FbxConnectionEventType::eAskConnect))};
    void RemoveAllMembers() override;

    virtual bool IsSourceObjectConnected(const FbxObject* object) const;

    FbxDocumentInfo* GetInfo() const { return mInfo.get(); }
    const FbxObject* GetDocumentInfoObject() const override { return GetInfo(); }
    // The document owns the info from then on; the one it had is destroyed.
    void SetInfo(FbxDocumentInfo* info);

    // --- Animation stacks and takes ---
    // Makes a stack with its layer "Layer0" in the document. Fails (code 1) when a
    // stack of that name exists or the animation classes cannot make one.
    bool CreateAnimStack(const char* name, FbxErrorState* status);
    // Frees what the list held, then lists the stacks' names in member order; the
    // caller owns the strings.
    void GetAnimStackNames(FbxDynArray<FbxCharString*>& names) const;
    bool HasAnimStackNamed(const FbxCharString& name) const;
    // Only for a stack of the record's name: false, nothing stored, otherwise. A
    // record of the same name is overwritten; the stack then takes the record's
    // description and spans.
    bool StoreTakeRecord(const FbxTakeRecord& record);
    // Names compare exactly; null when none matches.
    FbxTakeRecord* FindTakeRecord(const FbxCharString& name) const;
    int32_t GetTakeRecordCount() const { return mTakeRecords.Count(); }
    FbxTakeRecord* GetTakeRecordAt(int32_t index) const;

    // For the file writers: a video for every file texture, light and binding
    // table among the members that names a file but has no video yet.
    void CreateVideosForMedia();

    // --- Documents within documents ---
    // The owners' names and this one's, outermost first, joined by "::".
    void GetPathName(FbxCharString& out) const;
    // The documents from the outermost owner down to this one. With reset the list
    // starts empty; otherwise the chain goes in front of what it held.
    void GetDocumentPath(FbxDynArray<FbxDocument*>& path, bool reset) const;
    // The documents whose objects the members' properties derive from, member
    // documents' own included; each listed once. Returns the count.
    int32_t GetReferencedDocuments(FbxDynArray<FbxDocument*>& documents) const;
    // The objects of the given document that the members' properties derive from.
    int32_t GetReferencedObjects(const FbxDocument* from, FbxDynArray<FbxObject*>& objects) const;

    const FbxPropertyRef& SourceObject() const { return mSourceObject; }
    const FbxPropertyRef& ActiveAnimStackName() const { return mActiveAnimStackName; }

    // Null for an object that is no document.
    static FbxDocument* AsDocument(FbxObject* object);
    static const FbxDocument* AsDocument(const FbxObject* object) {
        return AsDocument(const_cast<FbxObject*>(object));
    }

    // The document an object belongs to, null when none.
    static FbxDocument* OwningDocumentOf(const FbxObject* object);

protected:
    void DestroyTakeRecords();

private:
    FbxObject* FindAnimStack(const char* name) const;

    FbxPropertyRef mSourceObject;
    FbxPropertyRef mActiveAnimStackName;
    FbxOwningArray<FbxTakeRecord> mTakeRecords;
    FbxPeripheral* mPeripheral = nullptr;  // not owned
    FbxOwnedObject<FbxDocumentInfo> mInfo;
};

}  // namespace vuvuvu
