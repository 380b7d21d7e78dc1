#pragma once
// The base of every scene object: its names, its property table (whose root
// property carries all of the object's connections), the class it was made as,
// its manager, a unique id, a flag word and per-object user data. Objects are made
// by class and end only through FbxObject::Destroy.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/files/FbxContentHolder.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameRecord.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/objects/FbxClassHandle.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {

class FbxCloneMap;
class FbxObjectFilter;
class FbxObjectManager;
class FbxPeripheral;
class FbxUserStream;

// Results of LoadContent and UnloadContent.
enum class FbxContentResult : int32_t {
    eFailed = 0,
    eDone = 1,
    eAlready = 2,
};

// The event types a class's handler acts on, declared beside it: `kHeardConnectionEvents`
// beside OnConnectionEvent, `kHeardPropertyEvents` beside OnPropertyEvent. An object
// is not called for the other types, which its handler would let pass untouched. A
// class that overrides a handler without declaring its own hears every type.
template <typename Handler>
struct FbxHeardEvents {
    using HandlerClass = Handler;
    uint8_t types;
};

// The same for connection events, by the end the object owns: most handlers act as
// the owner of one end only (a child's parent link, a document's member), and the
// owner of the other end is then not called.
template <typename Handler>
struct FbxHeardConnectionEvents {
    using HandlerClass = Handler;
    uint8_t asSource;       // the types acted on when the object owns the source
    uint8_t asDestination;  // and when it owns the destination
};

template <typename EventType>
constexpr uint8_t FbxEventBit(EventType type) {
    return static_cast<uint8_t>(1u << static_cast<int32_t>(type));
}
constexpr uint8_t kFbxEveryConnectionEvent = 0x3F;
constexpr uint8_t kFbxEveryPropertyEvent = 0x7;

class FbxObject : public FbxContentHolder {
public:
    enum Flag : uint32_t {
        eInitialized = 0x1,  // property events reach the object only while set
        eSystem = 0x2,
        eSavable = 0x4,
        eSelected = 0x8,
        eContentLoaded = 0x20,
        eBeingCloned = 0x10000,
    };
    enum class CloneType : int32_t {
        eSameClass = 0,     // a fresh object of the same class
        eFromInstance = 1,  // the new object's table instances this object's table
    };

    static FbxClassHandle ClassId;  // filled when the class is registered
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxObject* Create(FbxObjectManager* manager, const char* name);
    static FbxObject* Create(FbxObject* container, const char* name);
    // Takes the object out of its manager, tears it down and frees it.
    static void Destroy(FbxObject* object, bool recursive = false);

    // Whether tearing the owner down destroys the source (the manager's rule).
    static bool CanDestroySourceWith(const FbxObject* owner, const FbxObject* source, bool recursive);

    // The entries a class's objects usually hold in their own table (their root's
    // connections and the values they set): room for that many comes in the
    // object's own block, so that the table needs no block of its own until it
    // holds more. A class whose objects seldom hold any leaves it at 0.
    static constexpr int32_t kEntryRoom = 0;

    // For class allocators only (AllocateAs): an object without its table is unusable.
    FbxObject(FbxObjectManager* manager, const char* name);
    FbxObject(const FbxObject&) = delete;
    FbxObject& operator=(const FbxObject&) = delete;

    virtual ~FbxObject();
    virtual FbxClassHandle GetClassHandle() const;
    virtual FbxObject& CopyFrom(const FbxObject& other);
    // Classes whose clone re-creates objects of their own record those pairs in the map.
    virtual FbxObject* Duplicate(CloneType type, FbxObject* container, FbxCloneMap* cloneMap) const;
    virtual bool IsSelectedFlagSet() const { return HasObjectFlags(eSelected); }
    virtual void SetSelectedFlag(bool selected) { SetObjectFlags(eSelected, selected); }
    bool WriteContent(FbxUserStream& stream) const override;
    bool ReadContent(FbxUserStream& stream) override;
    virtual FbxCharString TranslateText(const char* id, const char* defaultText) const;
    virtual FbxCharString GetUrlValue() const;
    virtual bool SetUrlValue(const char* url);
    virtual void ShrinkToFit() {}
    virtual void BuildPropertyTable(const FbxObject* source);
    virtual void DeclareProperties(bool firstInstance);
    virtual void TearDown(bool recursive);
    virtual void ClearContent() {}
    // The owning document's peripheral; documents answer their own.
    virtual FbxPeripheral* GetPeripheral() const;
    virtual bool ReservedQuery() const { return false; }
    virtual FbxCharString GetTypeNameText() const;
    virtual void ListTypeFlags(FbxTextList& flags) const;
    // Joins the document (null: leaves the current one); false when refused.
    virtual bool SetOwnerDocument(FbxObject* document);
    virtual bool OnConnectionEvent(const FbxPropertyConnectionEvent& event);
    static constexpr FbxHeardConnectionEvents<FbxObject> kHeardConnectionEvents{
        FbxEventBit(FbxConnectionEventType::eConnected), 0};
    // Whether OnConnectionEvent may act on the type as the owner of the source (of
    // the destination); false only when the object's class says its handler ignores it.
    bool HearsConnectionEventAs(FbxConnectionEventType type, bool asSource) const {
        return ((asSource ? mHeardAsSource : mHeardAsDestination) & FbxEventBit(type)) != 0;
    }
    // The types it may act on as the owner of either end.
    uint8_t HeardConnectionEvents() const { return mHeardAsSource | mHeardAsDestination; }
    // The base handler acts on none: nothing in this system listens for values.
    // Inline: a derived handler passes every event it heard on to it.
    virtual bool OnPropertyEvent(FbxPropertyEventType, const FbxPropertyRef&) { return true; }
    static constexpr FbxHeardEvents<FbxObject> kHeardPropertyEvents{0};
    bool HearsPropertyEvent(FbxPropertyEventType type) const {
        return (mHeardPropertyEvents & FbxEventBit(type)) != 0;
    }

    // --- Names ---
    const char* GetName() const { return mNames.CurrentNameText(); }
    FbxCharString GetNameString() const { return FbxCharString(mNames.CurrentNameText()); }
    const char* GetInitialName() const { return mNames.InitialNameText(); }
    void SetName(const char* name) { mNames.SetInitialAndCurrentName(name); }
    void SetCurrentName(const char* name) { mNames.SetCurrentName(name); }
    FbxCharString GetNamePrefix() const;
    FbxCharString GetNameWithPrefix() const;
    FbxCharString GetNameWithoutPrefix() const;
    void SetNameSpacePrefix(const FbxCharString& prefix) { mNames.SetNamespace(prefix.Text()); }
    FbxCharString NamespacePrefixString() const { return FbxCharString(mNames.NamespaceText()); }
    // The parts of the namespace prefix, last first; the caller owns them.
    void SplitNamespacePrefix(FbxDynArray<FbxCharString*>& parts, char separator) const;

    // --- Flags and content ---
    void SetObjectFlags(uint32_t bits, bool on) { mFlags = on ? (mFlags | bits) : (mFlags & ~bits); }
    bool HasObjectFlags(uint32_t bits) const { return (mFlags & bits) != 0; }
    uint32_t GetObjectFlags() const { return mFlags; }
    bool IsContentLoaded() const override { return HasObjectFlags(eContentLoaded); }
    int32_t LockContent() { return ++mContentLocks; }
    int32_t UnlockContent();
    bool IsContentLocked() const { return mContentLocks > 0; }
    // Takes one lock on the content, bringing it back from the peripheral first when
    // it was handed over.
    FbxContentResult LoadContent();
    // Gives up one lock; the last hands the content to the peripheral and clears it.
    FbxContentResult UnloadContent();

    // --- Classes and relations ---
    // Inline: every class test of an object reads it.
    FbxClassHandle GetRuntimeClassHandle() const { return mRuntimeClass ? mRuntimeClass : GetClassHandle(); }
    void SetRuntimeClassHandle(FbxClassHandle handle);
    bool RuntimeClassInherits(FbxClassHandle other) const { return GetRuntimeClassHandle().Inherits(other); }
    bool IsRuntimeClassDifferent() const { return GetRuntimeClassHandle() != GetClassHandle(); }
    bool SameClassAs(const FbxObject& other) const;
    FbxObjectManager* GetManager() const { return mManager; }
    const int64_t& GetUniqueIdRef() const { return mUniqueId; }
    FbxObject* GetTemplateSourceObject() const;
    // The first destination document (scene); the outermost document following
    // owning documents upward.
    FbxObject* FindOwningDocument() const;
    FbxObject* FindRootDocument() const;
    FbxObject* GetScene() const;
    bool IsDeformer() const;
    // Whether the runtime class or one of its ancestors has the name (for users;
    // the library itself tests by handle, see FbxUpperClasses.h).
    bool IsA(const char* className) const { return ClassNamed(GetRuntimeClassHandle(), className); }
    // False for a null handle: a class whose layer is not built has no objects.
    bool IsA(FbxClassHandle handle) const { return GetRuntimeClassHandle().Inherits(handle); }
    FbxObject* FirstDestinationOfClass(FbxClassHandle handle) const;
    int32_t CountSourceMaterials() const;
    FbxObject* GetSourceAnimStack(int32_t index) const;
    FbxObject* GetSourceAnimLayer(int32_t index) const;
    int32_t CountDestinationNodes() const;

    // Destinations that are implementations, passed by the criteria when given.
    int32_t CountImplementations(const FbxObjectFilter* criteria) const;
    FbxObject* ImplementationAt(int32_t index, const FbxObjectFilter* criteria) const;
    // Only an implementation that is already a destination of this object.
    bool ChooseDefaultImplementation(FbxObject* implementation);
    FbxObject* GetDefaultImplementation() const { return mDefaultImplementation; }

    // --- Properties ---
    bool HasSamePropertyValues(const FbxObject& other) const;
    void ResetPropertiesToClassDefaults();
    // Children of the source, recursively, made alike under the destination and
    // given the source's values; reference properties are left out.
    static void CopyPropertyTree(const FbxPropertyRef& destination, const FbxPropertyRef& source);

    // The object's property table and its root property (id 0); null until built.
    FbxPropertyTable* GetPropertyTable() const { return mTable.get(); }
    FbxPropertyRef RootProperty() const {
        return mTable ? FbxPropertyRef(mTable.get(), 0) : FbxPropertyRef();
    }

    // --- Connections of the root property ---
    bool AttachSourceObject(FbxObject* source);
    bool DetachSourceObject(FbxObject* source);
    bool ConnectToDestination(FbxObject* destination);
    int32_t GetSourceObjectCount() const;
    FbxObject* GetSourceObject(int32_t index) const;
    int32_t GetDestinationObjectCount() const;
    FbxObject* GetDestinationObject(int32_t index) const;
    bool IsSourceObject(const FbxObject* source) const;

    // --- User data ---
    void SetUserData(const void* key, void* value);
    void* GetUserData(const void* key) const;
    int32_t GetUserDataCount() const { return mUserData.Count(); }

protected:
    // Allocates and builds an object of a derived class: construct, build the
    // property table from the source, switch property events on.
    template <typename T>
    static T* AllocateAs(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        // Nobody knows the object yet, so a table that fails to build takes it along.
        constexpr uint64_t kEntryRoomBytes =
            T::kEntryRoom > 0 ? FbxPropertyTable::EntryRoomBytes(T::kEntryRoom) : 0;
        std::unique_ptr<T, UnbuiltObjectDeleter> object(FbxNewWithRoom<T>(kEntryRoomBytes, manager, name));
        const FbxHeardConnectionEvents<T> heardConnections =
            HeardEventsOf(T::kHeardConnectionEvents, &T::OnConnectionEvent,
                          FbxHeardConnectionEvents<T>{kFbxEveryConnectionEvent, kFbxEveryConnectionEvent});
        object->mHeardAsSource = heardConnections.asSource;
        object->mHeardAsDestination = heardConnections.asDestination;
        object->mHeardPropertyEvents =
            HeardEventsOf(T::kHeardPropertyEvents, &T::OnPropertyEvent, kFbxEveryPropertyEvent);
        object->mJoinsByBaseRule = std::is_same_v<decltype(ClassOfMember(&T::SetOwnerDocument)), FbxObject>;
        object->BuildPropertyTable(source);
        if constexpr (kEntryRoomBytes > 0)
            object->mTable.GiveEntryRoom(reinterpret_cast<unsigned char*>(object.get()) + sizeof(T),
                                         kEntryRoomBytes);
        object->SetObjectFlags(eInitialized, true);
        return object.release();
    }

private:
    friend class FbxObjectManager;

    template <typename C, typename R, typename... A>
    static C ClassOfMember(R (C::*)(A...));
    // The declared types, when they describe the handler the class runs.
    template <typename Declared, typename Handler, typename Heard>
    static constexpr Heard HeardEventsOf(const Declared& declared, Handler handler, Heard every) {
        if constexpr (std::is_same_v<typename Declared::HandlerClass, decltype(ClassOfMember(handler))>) {
            if constexpr (std::is_same_v<Heard, uint8_t>) {
                return declared.types;
            } else {
                return {declared.asSource, declared.asDestination};
            }
        } else {
            return every;
        }
    }

    struct UnbuiltObjectDeleter {
        void operator()(FbxObject* object) const { Destroy(object, false); }
    };

    struct UserDataPair {
        const void* key;
        void* value;
    };

    static bool ClassNamed(FbxClassHandle handle, const char* name);
    int32_t CountSourcesOfClass(FbxClassHandle handle) const;
    FbxObject* SourceOfClassAt(FbxClassHandle handle, int32_t index) const;

    void ReleaseClassInstance();
    // The root's point, null for none: the teardown's walk holds it.
    void DisconnectAll(FbxLinkPoint* root);
    // Whether any property in the object's own table has a source.
    bool HasOwnSources() const;
    // The base rule's part of a connected root: the document it brings.
    bool JoinDocumentOf(FbxObject* destination);

    // Owns the object's table, which lives in a room inside the object: one heap
    // block fewer per object. A root table, or a table built while the room is
    // taken, has a block of its own. Tables never outlive their object.
    class TableRoom {
    public:
        TableRoom() = default;
        ~TableRoom() { Reset(); }
        TableRoom(const TableRoom&) = delete;
        TableRoom& operator=(const TableRoom&) = delete;

        FbxPropertyTable* get() const { return mTable; }
        FbxPropertyTable* operator->() const { return mTable; }
        FbxPropertyTable& operator*() const { return *mTable; }
        explicit operator bool() const { return mTable != nullptr; }

        // A new instance of the template becomes the table; the old one goes after.
        // Inline for a fresh object, whose table simply goes into the room.
        void MakeInstanceOf(FbxPropertyTable& templateTable) {
            if (!mTable) {
                mTable = new (mRoom) FbxPropertyTable(&templateTable);
                return;
            }
            ReplaceByInstanceOf(templateTable);
        }
        void Take(FbxOwned<FbxPropertyTable> table);
        // As an owning pointer's reset: the object has no table while the old one goes.
        void Reset() { Replace(nullptr); }
        // The table in the room, while it holds no entries, takes the entry room
        // (which comes with the object and outlives the table) for its entries.
        void GiveEntryRoom(void* room, uint64_t bytes) {
            if (mTable == Room()) mTable->UseEntryRoom(room, bytes);
        }

    private:
        FbxPropertyTable* Room() { return reinterpret_cast<FbxPropertyTable*>(mRoom); }
        void Replace(FbxPropertyTable* table);
        void ReplaceByInstanceOf(FbxPropertyTable& templateTable);

        FbxPropertyTable* mTable = nullptr;
        alignas(FbxPropertyTable) unsigned char mRoom[sizeof(FbxPropertyTable)];
    };

    TableRoom mTable;
    FbxNameRecord mNames;
    FbxClassHandle mRuntimeClass;
    FbxDynArray<UserDataPair> mUserData;
    FbxObjectManager* mManager;
    FbxObject* mDefaultImplementation = nullptr;
    // The class whose template the table was built on and whose instance count it
    // holds; kept so teardown releases the same record the build counted.
    FbxClassHandle mCountedClass;
    int64_t mUniqueId;
    uint32_t mFlags = 0;
    int32_t mContentLocks = 0;
    int32_t mManagerSlot = -1;  // where the manager lists the object, -1 when it does not
    uint8_t mHeardAsSource = kFbxEveryConnectionEvent;
    uint8_t mHeardAsDestination = kFbxEveryConnectionEvent;
    uint8_t mHeardPropertyEvents = kFbxEveryPropertyEvent;
    // The class keeps FbxObject::SetOwnerDocument, so a connection can tell when
    // joining would change nothing.
    bool mJoinsByBaseRule = false;
};

// The text after the first "::", or the whole text when there is none.
const char* RemoveNameSpacePrefix(const char* text);
FbxCharString RemoveNameSpacePrefixFromString(const FbxCharString& text);

}  // namespace vuvuvu
