/*
 * Creates objects by class, keeps them in two creation-ordered lists and destroys what is still
 * listed when the manager goes. The constructor and destructor hand the work to FbxManagerSteps;
 * kStartUp and kShutDown are the object model's share of those steps, and gLiveManagers tells
 * whether a manager is the first or the last. An object and its list are tied by the object's
 * mManagerSlot, which registering, removing and squeezing keep in step with the slots. Class calls
 * go on to the process-wide registry, some with the manager's own type tree, so they need the
 * private record in place.
 */
#include "vuvuvu/objects/FbxObjectManager.h"

#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"
#include "vuvuvu/base/logs/FbxLogMessage.h"
#include "vuvuvu/base/logs/FbxUserMessages.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"
#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxManagerSteps.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"

namespace vuvuvu {
namespace {

// Counts managers whose constructor has finished; it is still unchanged while start-up steps run
// and still includes the manager whose shut-down steps run.
constinit int32_t gLiveManagers = 0;

// An object's slot word: its number in its list, and whether that is the documents list.
constexpr int32_t SlotWord(int32_t number, bool document) {
    // Number 5 in the documents list gives 11: halving gives 5 back and the low bit says
    // documents. Real words are never negative, which leaves -1 free to mean "not listed".
    return number * 2 + (document ? 1 : 0);
}
// The largest number a slot word holds.
constexpr int32_t kMaxNumber = (INT32_MAX - 1) / 2;

}  // namespace

// Lives from the private record's start-up step to its shut-down step. The class calls and
// GetRefPathRegistry dereference it unchecked, so they are valid only in between.
struct FbxObjectManager::Private {
    FbxClassTypeTree types;
    FbxRefPathRegistry refPaths;
};

// --- The object model's steps ---

struct FbxManagerStepsAccess {
    // Has to come before RegisterClasses, which writes into the type tree made here.
    static void MakePrivate(FbxObjectManager& m) { m.mPrivate = FbxMakeOwned<FbxObjectManager::Private>(); }
    static void RegisterClasses(FbxObjectManager& m) {
        FbxClassRegistry::Get().RegisterClasses(m.mPrivate->types);
    }
    // The empty class handle means that no document is torn down in bulk mode, so their sources
    // and connections are handled one by one.
    static void DestroyDocuments(FbxObjectManager& m) { m.DestroyListed(m.mDocuments, FbxClassHandle()); }
    static void DestroyObjects(FbxObjectManager& m) {
        // Character poses go without disconnecting: everything they link to goes too.
        m.DestroyListed(m.mObjects, FbxUpper().characterPose.Get());
    }
    // Drops the pointer without destroying anything: the evaluator is an ordinary listed object
    // and has gone with the objects list.
    static void ForgetEvaluator(FbxObjectManager& m) { m.mDefaultEvaluator = nullptr; }
    static void FreeNotifications(FbxObjectManager& m) { FbxUserMessages::Destroy(m.mUserNotifications); }
    static void DropPrivate(FbxObjectManager& m) { m.mPrivate.reset(); }
    static void DropEmitter(FbxObjectManager& m) { m.mMessageEmitter.reset(); }
};

namespace {

using A = FbxManagerStepsAccess;
// A process step concerns tables that all managers share; an every-manager step touches the
// members of the manager passed in.
constexpr auto kEvery = FbxManagerStepScope::eEveryManager;
constexpr auto kProcess = FbxManagerStepScope::eProcess;

constexpr FbxManagerStep kStartUp[] = {
    {FbxStartUpPlace::kNamePool, "name pool", kProcess, [](FbxObjectManager&) { FbxNamePool::Create(); }},
    {FbxStartUpPlace::kContentPeripherals, "content peripherals", kProcess,
     [](FbxObjectManager&) { FbxTmpFilePeripheral::CreateSingletons(); }},
    {FbxStartUpPlace::kPrivateRecord, "private record", kEvery, A::MakePrivate},
    {FbxStartUpPlace::kClasses, "classes", kProcess, A::RegisterClasses},
    {FbxStartUpPlace::kDataTypes, "data types", kProcess,
     [](FbxObjectManager&) { FbxDataTypeRegistry::RegisterDataTypes(); }},
};

// Documents and objects stand before data types and classes because tearing an object down still
// reaches its class record, to release its instance count and perhaps the template table. The XML
// clean-up is a process step because xmlCleanupParser ends libxml2's global state, not one
// manager's.
constexpr FbxManagerStep kShutDown[] = {
    {FbxShutDownPlace::kDocuments, "documents", kEvery, A::DestroyDocuments},
    {FbxShutDownPlace::kObjects, "objects", kEvery, A::DestroyObjects},
    {FbxShutDownPlace::kDefaultEvaluator, "default evaluator", kEvery, A::ForgetEvaluator},
    {FbxShutDownPlace::kUserNotifications, "user notifications", kEvery, A::FreeNotifications},
    {FbxShutDownPlace::kDataTypes, "data types", kProcess,
     [](FbxObjectManager&) { FbxDataTypeRegistry::ClearDataTypes(); }},
    {FbxShutDownPlace::kClasses, "classes", kProcess,
     [](FbxObjectManager&) { FbxClassRegistry::Get().UnregisterClasses(); }},
    {FbxShutDownPlace::kPrivateRecord, "private record", kEvery, A::DropPrivate},
    {FbxShutDownPlace::kMessageEmitter, "message emitter", kEvery, A::DropEmitter},
    {FbxShutDownPlace::kNamePool, "name pool", kProcess, [](FbxObjectManager&) { FbxNamePool::Destroy(); }},
    {FbxShutDownPlace::kContentPeripherals, "content peripherals", kProcess,
     [](FbxObjectManager&) { FbxTmpFilePeripheral::DestroySingletons(); }},
    {FbxShutDownPlace::kFilterCache, "filter cache", kProcess,
     [](FbxObjectManager&) { FbxObjectFilterCache::Destroy(); }},
    {FbxShutDownPlace::kXmlParser, "xml parser", kProcess, [](FbxObjectManager&) { xmlCleanupParser(); }},
};

}  // namespace

// A const at namespace scope has internal linkage by default; extern lets other source files name
// this set.
extern const FbxManagerStepSet kObjectModelManagerSteps = {"objects", kStartUp, kShutDown};

// --- Life ---

FbxObjectManager::FbxObjectManager() {
    // Read before the count goes up, so the first manager sees 0. The catch block needs the same
    // answer to undo the same scope of steps.
    const bool first = gLiveManagers == 0;
    try {
        FbxManagerSteps::Get().RunStartUp(*this, first);
    } catch (...) {
        // A step that ran out of memory leaves the ones before it done: the shut-down
        // steps take down what they find, so nothing they made is lost.
        FbxManagerSteps::Get().RunShutDown(*this, first);
        // The destructor does not run for an object whose constructor throws, which is why the
        // shut-down steps are called by hand above. The count was not raised yet, so the next
        // attempt counts as first again.
        throw;
    }
    mDocumentClass = FbxUpper().document.Get();
    ++gLiveManagers;
}

FbxObjectManager::~FbxObjectManager() {
    // The manager still counts itself here. With two alive, the first to go sees 2 and leaves the
    // shared tables; the second sees 1 and takes them down.
    FbxManagerSteps::Get().RunShutDown(*this, gLiveManagers == 1);
    --gLiveManagers;
}

FbxObjectManager* FbxObjectManager::Create() {
    // Freed again when construction throws.
    FbxOwnedBlock<void> memory(FbxAllocMemory(sizeof(FbxObjectManager)));
    FbxObjectManager* manager = new (memory.get()) FbxObjectManager();
    // Ownership passes on only once construction has succeeded; released earlier, the block would
    // leak on a throw.
    memory.release();
    return manager;
}

void FbxObjectManager::Destroy() {
    // The memory came from FbxAllocMemory, so destructor and release are separate calls in place
    // of delete. The pointer is dead afterwards.
    this->~FbxObjectManager();
    FbxFreeMemory(this);
}

int32_t FbxObjectManager::LiveCount() {
    return gLiveManagers;
}

// --- Lists ---

FbxObject* FbxObjectManager::List::First() {
    while (first < slots.Count() && !slots[first]) ++first;
    // The cursor stays where it stopped, so emptying a list front to back does not scan the same
    // holes again. New objects are appended, so none appears before it.
    return first < slots.Count() ? slots[first] : nullptr;
}

// An index counts objects, not slots, so holes must be closed before reading. It holds until an
// earlier object leaves: after that, the same index names a later object.
FbxObject* FbxObjectManager::List::At(int32_t index) {
    if (index < 0 || index >= count) return nullptr;
    if (count != slots.Count()) Squeeze();
    return slots[index];
}

int32_t FbxObjectManager::List::SlotOf(const FbxObject* object) const {
    // With base 10, word 27 means number 13 and so slot 3. Comparing the pointer stored there
    // rejects an object of another manager whose number happens to fall in range.
    const int32_t slot = object->mManagerSlot / 2 - base;
    return slot >= 0 && slot < slots.Count() && slots[slot] == object ? slot : -1;
}

// Each renumbered object is a write into its block, far from the list. Objects
// mostly leave in the order they came, which leaves one run of holes behind the
// few made first (a scene's own parts): the run then goes into the base, and
// only the objects in front of it are renumbered, not every one behind it.
void FbxObjectManager::List::Squeeze() {
    // Take A B _ _ _ C D E F with base 0: runStart is 2, runEnd 5, behind 4, and 2 + 4 equals the
    // count of 6. C to F move down to slot 2 and the base becomes 3. C keeps number 5, now slot 2
    // plus base 3, while A and B are renumbered 3 and 4.
    const int32_t total = slots.Count();
    int32_t runStart = 0;
    while (runStart < total && slots[runStart]) ++runStart;
    int32_t runEnd = runStart;
    while (runEnd < total && !slots[runEnd]) ++runEnd;
    const int32_t behind = total - runEnd;
    const bool oneRun = runStart + behind == count;
    // With more objects in front of the run than behind it, compacting at the old base is cheaper:
    // those in front keep their numbers and only those behind are written.
    if (!oneRun || runStart > behind) {
        Compact(base);
        return;
    }
    FbxObject** data = slots.Data();
    // The ranges may overlap; a forward copy is right because the destination starts before the
    // source.
    std::copy(data + runEnd, data + total, data + runStart);
    slots.Resize(runStart + behind, true);
    base += runEnd - runStart;
    // The low bit is carried over, since it names the list the object is in and that does not
    // change.
    for (int32_t slot = 0; slot < runStart; ++slot) {
        slots[slot]->mManagerSlot = SlotWord(slot + base, slots[slot]->mManagerSlot & 1);
    }
    // Objects have moved to lower slots, so a cursor left where it was could skip some of them.
    first = 0;
}

// Works in place: `kept` never passes `slot`, so no pointer is overwritten before it has been
// read.
void FbxObjectManager::List::Compact(int32_t newBase) {
    int32_t kept = 0;
    for (int32_t slot = 0; slot < slots.Count(); ++slot) {
        FbxObject* object = slots[slot];
        if (!object) continue;
        // Its number is its slot plus the base: one that keeps it is not even read.
        if (kept + newBase != slot + base)
            object->mManagerSlot = SlotWord(kept + newBase, object->mManagerSlot & 1);
        slots[kept++] = object;
    }
    slots.Resize(kept, true);
    // Set after the loop, because the comparison in it needs the old base to work out the numbers
    // the objects still carry.
    base = newBase;
    first = 0;
}

void FbxObjectManager::DestroyListed(List& list, FbxClassHandle bulkClass) {
    // Asks for the first object anew on each turn, so objects that leave or join the list while
    // another is destroyed are accounted for.
    while (FbxObject* object = list.First()) {
        // Taken out first, so an object listed here but made by another manager
        // cannot keep the loop going.
        UnregisterObject(object);
        // The class is read now because the object is gone after Destroy.
        const bool bulk = bulkClass && object->GetRuntimeClassHandle().Inherits(bulkClass);
        const bool previous = mBulkDestroy;
        if (bulk) mBulkDestroy = true;
        FbxObject::Destroy(object);
        // Puts back the earlier value rather than false, so a bulk mode set through
        // SetBulkDestroyMode stays on.
        mBulkDestroy = previous;
    }
}

// --- Objects ---

FbxObject* FbxObjectManager::CreateObjectOfClass(FbxClassHandle objectClass, const char* name,
                                                 FbxObject* container, const FbxObject* source) {
    FbxObject* object = objectClass.Instantiate(this, name, source);
    if (!object) return nullptr;
    // Must precede RegisterObject, which chooses the list by the runtime class.
    object->SetRuntimeClassHandle(source ? source->GetRuntimeClassHandle() : objectClass);
    if (container) container->AttachSourceObject(object);
    RegisterObject(object);
    return object;
}

void FbxObjectManager::RegisterObject(FbxObject* object) {
    // A slot word of 0 or more means some manager lists the object already, this one or another;
    // it stays there.
    if (!object || object->mManagerSlot >= 0) return;
    // Start-up steps make documents (the libraries) once the classes are registered.
    if (!mDocumentClass) mDocumentClass = FbxUpper().document.Get();
    const bool document = mDocumentClass && object->GetRuntimeClassHandle().Inherits(mDocumentClass);
    List& list = document ? mDocuments : mObjects;
    // Numbers only grow while the base takes up holes; renumbered from 0 long
    // before a slot word would overflow.
    if (list.base > kMaxNumber - list.slots.Count() - 1) list.Compact(0);
    // Read after the possible Compact above, which changes both the slot count and the base.
    object->mManagerSlot = SlotWord(list.slots.Count() + list.base, document);
    list.slots.Append(object);
    ++list.count;
}

void FbxObjectManager::UnregisterObject(FbxObject* object) {
    if (!object || object->mManagerSlot < 0) return;
    // The list comes from the word and not from the class, so changing the runtime class after
    // registration, as Duplicate may do, cannot send the search to the wrong list.
    List& list = (object->mManagerSlot & 1) ? mDocuments : mObjects;
    // Another manager's object carries a slot word that is not ours.
    const int32_t slot = list.SlotOf(object);
    if (slot < 0) return;
    // Leaves a hole, so the other objects keep their slots and numbers.
    list.slots[slot] = nullptr;
    // Allows the object to be registered again, here or with another manager.
    object->mManagerSlot = -1;
    // The default evaluator is also an ordinary object a caller may destroy.
    if (object == mDefaultEvaluator) mDefaultEvaluator = nullptr;
    --list.count;
    if (list.count == 0) {
        list.slots.Free();
        list.first = 0;
    } else if (list.slots.Count() > 64 && list.count < list.slots.Count() / 2) {
        // With 100 slots, 50 objects are left alone and 49 trigger a squeeze. Waiting until more
        // than half are holes spreads the cost over many removals.
        list.Squeeze();
    }
}

bool FbxObjectManager::IsRegistered(const FbxObject* object) const {
    // Reads the object's slot word, so the pointer must be to a live object.
    if (!object || object->mManagerSlot < 0) return false;
    const List& list = (object->mManagerSlot & 1) ? mDocuments : mObjects;
    return list.SlotOf(object) >= 0;
}

FbxObject* FbxObjectManager::GetObjectAt(int32_t index) const {
    // May squeeze the list and renumber objects although the method is const; the lists are
    // mutable for this.
    return mObjects.At(index);
}

FbxObject* FbxObjectManager::GetDocumentAt(int32_t index) const {
    return mDocuments.At(index);
}

// --- Classes ---

FbxClassHandle FbxObjectManager::AddClassRecord(const char* className, FbxClassHandle parent,
                                                FbxClassAllocator allocator, const char* typeName,
                                                const char* subtype) {
    return FbxClassRegistry::Get().AddClassRecord(mPrivate->types, className, parent, allocator, typeName,
                                                  subtype);
}

FbxClassHandle FbxObjectManager::FindOrAddClassRecord(const char* className, FbxClassHandle parent,
                                                      FbxClassAllocator allocator, const char* typeName,
                                                      const char* subtype) {
    return FbxClassRegistry::Get().FindOrAddClassRecord(mPrivate->types, className, parent, allocator,
                                                        typeName, subtype);
}

FbxClassHandle FbxObjectManager::FindClassByName(const char* name) {
    return FbxClassRegistry::Get().FindClassByName(name);
}

FbxClassHandle FbxObjectManager::FindClassByTypeAndSubtype(const char* typeName, const char* subtype) const {
    return mPrivate->types.FindClassByTypeAndSubtype(typeName, subtype);
}

FbxClassHandle FbxObjectManager::NextClass(FbxClassHandle handle) {
    return FbxClassRegistry::Get().NextClass(handle);
}

FbxClassHandle FbxObjectManager::OverrideClassAllocator(FbxClassHandle handle, FbxClassAllocator allocator) {
    return FbxClassRegistry::Get().OverrideClassAllocator(handle, allocator);
}

const FbxClassTypeTree& FbxObjectManager::GetTypeTree() const {
    return mPrivate->types;
}

// --- What the manager holds ---

FbxRefPathRegistry* FbxObjectManager::GetRefPathRegistry() const {
    return &mPrivate->refPaths;
}

void FbxObjectManager::SetLibraries(FbxLibrary* root, FbxLibrary* system, FbxLibrary* user) {
    mRootLibrary = root;
    mSystemLibrary = system;
    mUserLibrary = user;
}

FbxObject* FbxObjectManager::GetDefaultEvaluator() {
    if (!mDefaultEvaluator) {
        // When creation gives null, the member stays null and the next call tries again.
        // UnregisterObject clears it as well, so an evaluator that was destroyed is made afresh on
        // demand.
        mDefaultEvaluator = CreateObjectOfClass(FbxUpper().animEvalClassic.Get(), "VuvUvuDefaultEvaluator");
        if (mDefaultEvaluator) mDefaultEvaluator->SetObjectFlags(FbxObject::eSystem, true);
    }
    return mDefaultEvaluator;
}

void FbxObjectManager::AddSceneReference(FbxObject* object) {
    if (!object) return;
    // Duplicates are not checked for: an object added twice takes two entries.
    mSceneReferences.Append(object);
    object->SetObjectFlags(FbxObject::eSystem, true);
}

FbxObject* FbxObjectManager::GetSceneReferenceAt(int32_t index) const {
    return index >= 0 && index < mSceneReferences.Count() ? mSceneReferences[index] : nullptr;
}

// --- Texts ---

void FbxObjectManager::AddLocalizationTable(FbxLocalizationTable* table) {
    if (table) mLocalizationTables.Append(table);
}

void FbxObjectManager::RemoveLocalizationTable(FbxLocalizationTable* table) {
    for (int32_t i = 0; i < mLocalizationTables.Count(); ++i) {
        if (mLocalizationTables[i] == table) {
            mLocalizationTables.RemoveAt(i);
            // Stops at the first match, so a table added twice stays listed once.
            return;
        }
    }
}

const char* FbxObjectManager::LookupLocalizedText(const char* id, const char* defaultText) const {
    for (FbxLocalizationTable* table : mLocalizationTables) {
        const FbxLocalizedStrings* strings = table->GetStringMap();
        if (FbxLocalizationTable::Contains(strings, id))
            return FbxLocalizationTable::Lookup(strings, id, defaultText);
    }
    // Null comes back only when both the id and the default text are null.
    return defaultText ? defaultText : id;
}

FbxMessageEmitter& FbxObjectManager::GetMessageEmitter() {
    // Made on first use; the reference holds until the shut-down step that drops the emitter.
    if (!mMessageEmitter) mMessageEmitter = FbxMakeOwned<FbxMessageEmitter>();
    return *mMessageEmitter;
}

void FbxObjectManager::SetUserNotificationStore(FbxOwned<FbxUserMessages> store) {
    FbxUserMessages::Destroy(mUserNotifications);
    // An empty store is accepted and leaves the manager without one.
    mUserNotifications = std::move(store);
}

}  // namespace vuvuvu
