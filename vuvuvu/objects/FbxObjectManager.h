#pragma once
// The root of the scene library. The first manager brings up the process-wide
// tables (name pool, content peripherals, classes, data types, and what the
// subsystems above add to the start-up sequence); every manager creates objects
// by class and lists them, and destroys what it still lists when it goes. The
// last manager takes the process-wide tables down again.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxClassTypeTree;
class FbxFormatOptionSource;
class FbxFormatRegistry;
class FbxLibrary;
class FbxLocalizationTable;
class FbxMessageEmitter;
class FbxObject;
class FbxRefPathRegistry;
class FbxUserMessages;
struct FbxManagerStepsAccess;

// Which of the two option trees of a settings object.
enum class FbxIOSide : int32_t {
    eExport = 0,
    eImport = 1,
};

class FbxObjectManager {
public:
    static FbxObjectManager* Create();
    // Destroys everything the manager still lists, then the manager.
    virtual void Destroy();
    virtual void* GetSpare() const { return mSpare; }
    virtual void SetSpare(void* spare) { mSpare = spare; }

    FbxObjectManager(const FbxObjectManager&) = delete;
    FbxObjectManager& operator=(const FbxObjectManager&) = delete;

    // Managers alive in the process.
    static int32_t LiveCount();

    // --- Objects ---
    // Null for a class without allocator. With a source, the object takes the
    // source's runtime class; with a container, it becomes one of its sources.
    FbxObject* CreateObjectOfClass(FbxClassHandle objectClass, const char* name,
                                   FbxObject* container = nullptr, const FbxObject* source = nullptr);
    // Documents (objects whose class inherits "FbxDocument") and other objects
    // are kept in lists of their own, in creation order.
    void RegisterObject(FbxObject* object);
    // An object not listed changes nothing.
    void UnregisterObject(FbxObject* object);
    bool IsRegistered(const FbxObject* object) const;

    int32_t GetObjectCount() const { return mObjects.count; }
    FbxObject* GetObjectAt(int32_t index) const;
    int32_t GetDocumentCount() const { return mDocuments.count; }
    FbxObject* GetDocumentAt(int32_t index) const;

    // While true, tearing an object down leaves its sources and connections alone.
    bool GetBulkDestroyMode() const { return mBulkDestroy; }
    void SetBulkDestroyMode(bool on) { mBulkDestroy = on; }

    // --- Classes (the registry is process-wide, the type tree this manager's) ---
    FbxClassHandle AddClassRecord(const char* className, FbxClassHandle parent, FbxClassAllocator allocator,
                                  const char* typeName = nullptr, const char* subtype = nullptr);
    // The same record again where an earlier registration made it with the same
    // parent, allocator, type name and subtype (see FbxClassRegistry).
    FbxClassHandle FindOrAddClassRecord(const char* className, FbxClassHandle parent,
                                        FbxClassAllocator allocator, const char* typeName,
                                        const char* subtype);
    static FbxClassHandle FindClassByName(const char* name);
    FbxClassHandle FindClassByTypeAndSubtype(const char* typeName, const char* subtype) const;
    static FbxClassHandle NextClass(FbxClassHandle handle);
    static FbxClassHandle OverrideClassAllocator(FbxClassHandle handle, FbxClassAllocator allocator);
    const FbxClassTypeTree& GetTypeTree() const;

    // --- What the manager holds ---
    FbxRefPathRegistry* GetRefPathRegistry() const;
    FbxLibrary* GetRootLibrary() const { return mRootLibrary; }
    FbxLibrary* GetSystemLibrary() const { return mSystemLibrary; }
    FbxLibrary* GetUserLibrary() const { return mUserLibrary; }
    FbxFormatRegistry* GetFormatRegistry() const { return mFormatRegistry; }
    // For the start-up and shut-down steps that make and end these.
    void SetLibraries(FbxLibrary* root, FbxLibrary* system, FbxLibrary* user);
    void SetFormatRegistry(FbxFormatRegistry* registry) { mFormatRegistry = registry; }
    // Not owned; the registry's options side, handed in with the registry.
    void SetFormatOptionSource(FbxFormatOptionSource* source) { mFormatOptions = source; }

    // --- Option trees of IO settings (FbxIOOptionTrees.cpp) ---
    // The "Import" or "Export" tree below the settings' root property, then that
    // side's "FileFormat" group; existing groups and options are found and reused.
    void BuildIOSettingsTrees(FbxObject& settings, FbxIOSide side);
    // Every reader (writer) of the format registry adds its options; nothing while
    // the manager has no format registry.
    void AddReaderOptions(FbxObject& settings);
    void AddWriterOptions(FbxObject& settings);

    // The evaluator of objects without a scene, made by class on first use; it is
    // an ordinary listed object. Null when the evaluator class is not built.
    FbxObject* GetDefaultEvaluator();
    // The default evaluator when one was made, without making it.
    FbxObject* FindDefaultEvaluator() const { return mDefaultEvaluator; }

    // Scene-reference objects are listed here too (not owned) and marked as system objects.
    void AddSceneReference(FbxObject* object);
    int32_t GetSceneReferenceCount() const { return mSceneReferences.Count(); }
    FbxObject* GetSceneReferenceAt(int32_t index) const;

    // --- Texts ---
    // Tables are not owned; the first added that holds the id answers.
    void AddLocalizationTable(FbxLocalizationTable* table);
    void RemoveLocalizationTable(FbxLocalizationTable* table);
    // Without a table holding the id: the default text, or the id when there is none.
    const char* LookupLocalizedText(const char* id, const char* defaultText) const;
    FbxMessageEmitter& GetMessageEmitter();
    FbxUserMessages* UserNotificationStore() const { return mUserNotifications.get(); }
    // The previous store is freed.
    void SetUserNotificationStore(FbxOwned<FbxUserMessages> store);

private:
    friend struct FbxManagerStepsAccess;
    struct Private;

    FbxObjectManager();
    virtual ~FbxObjectManager();

    // Creation order with holes where objects left. An object knows its number,
    // its slot plus the list's base, so leaving costs O(1); the holes are squeezed
    // out before indexed reads and when they outnumber the objects.
    struct List {
        FbxDynArray<FbxObject*> slots;
        int32_t count = 0;
        int32_t first = 0;  // no object before this slot
        int32_t base = 0;

        FbxObject* First();
        FbxObject* At(int32_t index);
        // The object's slot when its number is one of this list's, else -1.
        int32_t SlotOf(const FbxObject* object) const;
        void Squeeze();
        // Closes the holes, the objects numbered from `newBase`.
        void Compact(int32_t newBase);
    };

    void DestroyListed(List& list, FbxClassHandle bulkClass);

    mutable List mObjects;
    mutable List mDocuments;
    FbxClassHandle mDocumentClass;
    void* mSpare = nullptr;
    FbxFormatRegistry* mFormatRegistry = nullptr;  // made and ended by the import framework's steps
    FbxFormatOptionSource* mFormatOptions = nullptr;
    FbxOwned<FbxUserMessages> mUserNotifications;
    FbxOwned<FbxMessageEmitter> mMessageEmitter;
    FbxDynArray<FbxLocalizationTable*> mLocalizationTables;
    FbxDynArray<FbxObject*> mSceneReferences;
    FbxObject* mDefaultEvaluator = nullptr;
    FbxLibrary* mRootLibrary = nullptr;
    FbxLibrary* mSystemLibrary = nullptr;
    FbxLibrary* mUserLibrary = nullptr;
    FbxOwned<Private> mPrivate;
    bool mBulkDestroy = false;
};

}  // namespace vuvuvu
