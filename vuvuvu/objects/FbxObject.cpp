/*
 * Creates and destroys scene objects and answers for their names, content locks, user data and
 * root connections. With a manager, creation goes through it; without one, the class handle
 * instantiates the object directly. Connections and the "Url" value live in the property table, so
 * their getters answer empty, zero or null until a table is built. Content is held by counted
 * locks: LoadContent adds one, UnloadContent gives one up, and the last hands the content to the
 * peripheral.
 */
#include "vuvuvu/objects/FbxObject.h"

#include <atomic>
#include <cstring>

#include "vuvuvu/base/files/FbxPeripheral.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// Atomic, so objects made on several threads at once still get different ids; the first object
// gets 0.
std::atomic<int64_t> gNextUniqueId{0};

constexpr int32_t kRoot = 0;
// The largest int32_t, the type the pair count is reported in, so SetUserData stops before the
// count could overflow.
constexpr int32_t kMaxUserData = 2147483647;

}  // namespace

constinit FbxClassHandle FbxObject::ClassId;

FbxObject::FbxObject(FbxObjectManager* manager, const char* name)
    : mNames(name ? name : ""), mManager(manager), mUniqueId(gNextUniqueId.fetch_add(1)) {
    // eInitialized stays off here: AllocateAs sets it only once the property table is built, so
    // property events do not reach a half-built object.
    mFlags = eSavable | eContentLoaded;
    // The content starts loaded under one lock, so with no further locks the first UnloadContent
    // goes from 1 to 0 and hands it over.
    mContentLocks = 1;
}

FbxObject::~FbxObject() = default;

FbxObject* FbxObject::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxObject>(manager, name, source);
}

FbxObject* FbxObject::Create(FbxObjectManager* manager, const char* name) {
    if (manager) return manager->CreateObjectOfClass(ClassId, name);
    FbxObject* object = ClassId.Instantiate(nullptr, name, nullptr);
    if (object) object->SetRuntimeClassHandle(ClassId);
    return object;
}

FbxObject* FbxObject::Create(FbxObject* container, const char* name) {
    // The new object takes the container's manager, so a container without one is refused.
    if (!container || !container->GetManager()) return nullptr;
    FbxObject* object = Create(container->GetManager(), name);
    if (object) container->AttachSourceObject(object);
    return object;
}

void FbxObject::Destroy(FbxObject* object, bool recursive) {
    if (!object) return;
    // The object leaves its manager while still whole. TearDown is virtual and must run before the
    // delete, as a base destructor no longer reaches a derived class's version.
    if (object->mManager) object->mManager->UnregisterObject(object);
    object->TearDown(recursive);
    FbxDelete(object);
}

FbxClassHandle FbxObject::GetClassHandle() const {
    return ClassId;
}

bool FbxObject::WriteContent(FbxUserStream&) const {
    return false;
}

bool FbxObject::ReadContent(FbxUserStream&) {
    return false;
}

FbxCharString FbxObject::TranslateText(const char* id, const char* defaultText) const {
    if (mManager) return FbxCharString(mManager->LookupLocalizedText(id, defaultText));
    return FbxCharString(defaultText ? defaultText : id);
}

FbxCharString FbxObject::GetUrlValue() const {
    FbxCharString url;
    if (!mTable) return url;
    const int32_t id = mTable->FindChild(kRoot, "Url", nullptr, FbxNameMatch::eExact);
    if (id >= 0) mTable->GetValue(id, &url, FbxValueType::String);
    return url;
}

bool FbxObject::SetUrlValue(const char* url) {
    if (!mTable) return false;
    const int32_t id = mTable->FindChild(kRoot, "Url", nullptr, FbxNameMatch::eExact);
    // The property is never created here, so an object whose table lacks it refuses the value.
    if (id < 0) return false;
    const FbxCharString value(url ? url : "");
    return mTable->SetValue(id, &value, FbxValueType::String, true);
}

void FbxObject::DeclareProperties(bool) {}

FbxPeripheral* FbxObject::GetPeripheral() const {
    const FbxObject* document = FindOwningDocument();
    return document ? document->GetPeripheral() : nullptr;
}

FbxCharString FbxObject::GetTypeNameText() const {
    const char* subtype = mRuntimeClass.Subtype();
    return FbxCharString(subtype ? subtype : "");
}

void FbxObject::ListTypeFlags(FbxTextList&) const {}

// --- Names ---

FbxCharString FbxObject::GetNamePrefix() const {
    const char* prefix = GetRuntimeClassHandle().NamePrefix();
    return FbxCharString(prefix ? prefix : "");
}

FbxCharString FbxObject::GetNameWithPrefix() const {
    return FbxCharString::ConcatText(GetNamePrefix(), GetName());
}

FbxCharString FbxObject::GetNameWithoutPrefix() const {
    const char* space = mNames.NamespaceText();
    const char* name = GetName();
    if (!space || !*space) return FbxCharString(name);
    const char* found = std::strstr(name, space);
    if (!found) return FbxCharString(name);
    FbxCharString rest = FbxCharString::FromTwoBuffers(
        static_cast<int32_t>(found - name), name,
        static_cast<int32_t>(std::strlen(found + std::strlen(space))), found + std::strlen(space));
    // What follows the namespace starts with its separator.
    return rest.IsEmpty() ? rest : rest.TailChars(static_cast<int32_t>(rest.Length()) - 1);
}

void FbxObject::SplitNamespacePrefix(FbxDynArray<FbxCharString*>& parts, char separator) const {
    mNames.SplitNamespace(parts, separator);
}

const char* RemoveNameSpacePrefix(const char* text) {
    if (!text) return text;
    const char* found = std::strstr(text, "::");
    return found ? found + 2 : text;
}

FbxCharString RemoveNameSpacePrefixFromString(const FbxCharString& text) {
    return FbxCharString(RemoveNameSpacePrefix(text.Text()));
}

// --- Flags and content ---

int32_t FbxObject::UnlockContent() {
    if (mContentLocks > 0) --mContentLocks;
    return mContentLocks;
}

// The lock is also taken on eAlready, so each call that does not fail needs its own UnloadContent;
// a failed call takes none.
FbxContentResult FbxObject::LoadContent() {
    FbxPeripheral* peripheral = GetPeripheral();
    if (!peripheral) return FbxContentResult::eFailed;
    FbxContentResult result = FbxContentResult::eAlready;
    if (!IsContentLoaded()) {
        if (!peripheral->LoadContent(this)) return FbxContentResult::eFailed;
        result = FbxContentResult::eDone;
    }
    SetObjectFlags(eContentLoaded, true);
    ++mContentLocks;
    return result;
}

FbxContentResult FbxObject::UnloadContent() {
    FbxPeripheral* peripheral = GetPeripheral();
    if (!peripheral) return FbxContentResult::eFailed;
    if (!IsContentLoaded()) return FbxContentResult::eAlready;
    // With two locks, the first call only lowers the count to 1 and returns eFailed, leaving the
    // content loaded. The second reaches 0, and the content is cleared only after the peripheral
    // has taken it, or it would be lost.
    if (UnlockContent() > 0 || !peripheral->UnloadContent(this)) return FbxContentResult::eFailed;
    ClearContent();
    SetObjectFlags(eContentLoaded, false);
    return FbxContentResult::eDone;
}

// --- Classes ---

void FbxObject::SetRuntimeClassHandle(FbxClassHandle handle) {
    // Compared before the assignment, because GetRuntimeClassHandle reads mRuntimeClass. A null
    // handle stands for GetClassHandle, so setting null on an object already of that class leaves
    // the table alone.
    if (mTable && (handle ? handle : GetClassHandle()) != GetRuntimeClassHandle())
        mTable->FreezeWalkedAnswers();
    mRuntimeClass = handle;
}

// Compares what GetClassHandle reports, not the runtime classes, and answers false for the object
// itself.
bool FbxObject::SameClassAs(const FbxObject& other) const {
    return this != &other && GetClassHandle() == other.GetClassHandle();
}

FbxObject* FbxObject::GetTemplateSourceObject() const {
    const FbxPropertyTable* templateTable = mTable ? mTable->GetTemplate() : nullptr;
    return templateTable ? templateTable->GetOwner() : nullptr;
}

// --- User data ---

void FbxObject::SetUserData(const void* key, void* value) {
    // A known key gets its new value in place, even when the list is full, so each key occurs
    // once. The pointers are only stored; what they point to is never freed here.
    for (UserDataPair& pair : mUserData) {
        if (pair.key == key) {
            pair.value = value;
            return;
        }
    }
    if (mUserData.Count() >= kMaxUserData) return;
    mUserData.Append(UserDataPair{key, value});
}

// Null means either that the key is unknown or that null was stored under it.
void* FbxObject::GetUserData(const void* key) const {
    for (const UserDataPair& pair : mUserData) {
        if (pair.key == key) return pair.value;
    }
    return nullptr;
}

// --- Connections ---

bool FbxObject::DetachSourceObject(FbxObject* source) {
    return source && RootProperty().DisconnectSourceObject(source);
}

bool FbxObject::ConnectToDestination(FbxObject* destination) {
    return destination && RootProperty().ConnectDestinationObject(destination, 0);
}

int32_t FbxObject::GetSourceObjectCount() const {
    return mTable ? mTable->GetSourceCount(kRoot, nullptr) : 0;
}

FbxObject* FbxObject::GetSourceObject(int32_t index) const {
    return mTable ? FbxPropertyLinkRecord::ObjectOf(mTable->GetSourceAt(kRoot, index, nullptr)) : nullptr;
}

int32_t FbxObject::GetDestinationObjectCount() const {
    return mTable ? mTable->GetDestinationCount(kRoot, nullptr) : 0;
}

FbxObject* FbxObject::GetDestinationObject(int32_t index) const {
    return mTable ? FbxPropertyLinkRecord::ObjectOf(mTable->GetDestinationAt(kRoot, index, nullptr))
                  : nullptr;
}

// Only a link from root to root counts, and both objects need a table.
bool FbxObject::IsSourceObject(const FbxObject* source) const {
    return source && mTable && source->mTable && mTable->IsConnected(kRoot, *source->mTable, kRoot);
}

}  // namespace vuvuvu
