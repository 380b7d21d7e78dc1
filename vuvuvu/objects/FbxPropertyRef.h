#pragma once
// The handle by which every part of the library names one property of one table:
// {table, id}, invalid as {null, -1}. The table is held as its registry key, so a
// handle whose table is gone answers invalid rather than reaching freed memory. On top of the table it adds
// typed reading and writing with notifications to the owning object, names and labels, the connection
// protocol with its events and the source and destination queries. Handles hold no count on their table.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/FbxValueType.h"

namespace vuvuvu {

class FbxDataTypeRef;
class FbxFilterHandle;
class FbxObject;
class FbxPropertyRef;

// The type numbers FbxObject::OnPropertyEvent receives.
enum class FbxPropertyEventType : int32_t {
    eBeforeSet = 0,  // the owner may refuse
    eValueSet = 1,
    eBeforeGet = 2,  // the owner may refuse
};

enum class FbxConnectionEventType : int32_t {
    eAskConnect = 0,  // the owner may refuse
    eConnecting = 1,
    eConnected = 2,
    eAskDisconnect = 3,  // the owner may refuse
    eDisconnecting = 4,
    eDisconnected = 5,
};

// Which end the operation was asked of.
enum class FbxConnectionEventKind : int32_t {
    eOfDestination = 0,  // ConnectSource, DisconnectSource and their wrappers
    eOfSource = 1,       // ConnectDestination, DisconnectDestination and theirs
};

struct FbxPropertyConnectionEvent {
    FbxConnectionEventType type;
    FbxConnectionEventKind kind;
    const FbxPropertyRef* source;
    const FbxPropertyRef* destination;
    // The end (source or destination) whose table's owner is being told, null when
    // not known: a handler's own end needs no look-up before it changes anything.
    const FbxPropertyRef* told = nullptr;
};

// 16 bytes: the table's key and the id. A handle keeps no table pointer beside the
// key: every use looks the table up by the key, so a handle that outlived its
// table finds none, where a pointer would reach freed memory. Aligned as the key's
// generation would be.
class alignas(8) FbxPropertyRef {
public:
    FbxPropertyRef() = default;
    FbxPropertyRef(FbxPropertyTable* table, int32_t id)
        : mTableKey(table ? table->Key() : FbxPropertyTableKey()), mId(id) {}

    // {the object's table, 0}; invalid for a null object.
    static FbxPropertyRef RootOf(const FbxObject* object);

    // --- Identity and ownership ---
    // A live table whose chain holds the id: a handle made of a table and an id the
    // table never held (or no longer holds) is not valid.
    bool IsValid() const {
        if (mId < 0) return false;
        const FbxPropertyTable* table = GetTable();
        return table && table->Holds(mId);
    }
    bool HasEntry() const { return IsValid(); }
    bool IsSameAs(const FbxPropertyRef& other) const {
        return mTableKey == other.mTableKey && mId == other.mId;
    }
    bool IsDifferentFrom(const FbxPropertyRef& other) const { return !IsSameAs(other); }
    FbxPropertyTable* GetTable() const { return FbxPropertyTableRegistry::Find(mTableKey); }
    int32_t GetId() const { return mId; }
    // Inline: connection handlers ask it of both ends at every stage.
    FbxObject* GetOwner() const {
        const FbxPropertyTable* table = GetTable();
        return table ? table->GetOwner() : nullptr;
    }
    void SetOwner(FbxObject* object) const;
    bool HasTemplateOwner() const { return GetTemplateOwner() != nullptr; }
    FbxObject* GetTemplateOwner() const;

    // --- Creation ---
    static FbxPropertyRef CreateChildWithLabel(const FbxPropertyRef& parent, const char* name,
                                               const FbxDataTypeRef& dataType, const char* label);
    // The found flag is cleared first; with findFirst an existing child of the name
    // is answered whatever its data type.
    static FbxPropertyRef FindOrCreate(const FbxPropertyRef& parent, const FbxDataTypeRef& dataType,
                                       const char* name, const char* label, bool findFirst, bool* foundOut);
    static FbxPropertyRef CreateDynamic(const FbxObject* object, const FbxDataTypeRef& dataType,
                                        const char* name, const char* label, bool findFirst, bool* foundOut);
    // Name, data type, label, limits, flags 0x1 to 0x40 and enum items of the
    // source; not its value, nor its lock and mute bits.
    static FbxPropertyRef CreateLike(const FbxPropertyRef& parent, const FbxPropertyRef& source,
                                     bool findFirst);

    // --- Values ---
    bool GetValueTyped(void* buffer, FbxValueType type) const;
    bool SetValueTyped(const void* value, FbxValueType type, bool check) const;
    // A failed read answers 0, the empty matrix, blob or text, or 0 cm.
    float GetFloat() const;
    double GetDouble() const;
    // GetValueTyped and GetDouble for a caller that holds the live table the handle
    // names (an object's handles for its own properties): the table is not looked
    // up by its key. Another table answers false (0).
    bool GetValueTypedIn(FbxPropertyTable& table, void* buffer, FbxValueType type) const;
    double GetDoubleIn(FbxPropertyTable& table) const;
    FbxAffineMatrix GetMatrix() const;
    FbxBlobValue GetBlob() const;
    FbxLength GetDistance() const;
    FbxCharString GetStringValue() const;
    // False, storing nothing, when the value types differ, the type is a reference
    // or unknown, or the source refuses to be read.
    bool CopyValueFrom(const FbxPropertyRef& source) const;
    bool HasSameValue(const FbxPropertyRef& other) const;
    FbxPropertyValueSource GetValueSource() const;
    bool IsNotDirectlyInherited() const;
    bool SetValueSource(FbxPropertyLocalMode mode) const;
    bool HasDefaultValue() const;

    // --- Names and metadata ---
    // An object's root property answers the object's name.
    FbxCharString GetName() const { return FbxCharString(GetNameText()); }
    const char* GetNameText() const;
    FbxCharString GetLabel(bool fallbackToName) const;
    bool SetLabel(const char* text) const;
    FbxCharString GetHierarchicalName() const;
    // Invalid for a property declared with a plain value-type code.
    FbxDataTypeRef GetDataType() const;
    FbxValueType GetValueType() const;
    void* GetAttachedData() const;
    bool SetAttachedData(void* data) const;
    int32_t GetUserTag() const;
    bool SetUserTag(int32_t tag) const;

    // --- Flags ---
    uint32_t GetFlags() const;
    bool TestFlag(uint32_t bits) const { return (GetFlags() & bits) != 0; }
    bool SetFlag(uint32_t bits, bool on) const;
    bool IsFlagModified(uint32_t bits) const;

    // --- Limits, as doubles ---
    bool LimitsAllowed() const;
    bool HasLimitLow() const;
    bool HasLimitHigh() const;
    // 0 when the slot is empty.
    double GetLimitLow() const;
    double GetLimitHigh() const;
    bool SetLimitLow(double value) const;
    bool SetLimitHigh(double value) const;
    bool SetLimits(double low, double high) const;

    // --- Enum items ---
    // knownNew: the caller has made sure the text is not an item yet (see the definition's).
    int32_t AddEnumItem(const char* text, bool knownNew = false) const;
    int32_t GetEnumCount() const;
    // Null outside the items or for a property that is no enum.
    const char* GetEnumItem(int32_t index) const;

    // --- Hierarchy ---
    FbxPropertyRef GetParent() const;
    FbxPropertyRef GetFirstChild() const;
    FbxPropertyRef GetNextSibling() const;
    FbxPropertyRef GetFirstDescendant() const;
    FbxPropertyRef GetNextDescendant(const FbxPropertyRef& after) const;
    FbxPropertyRef FindChildByName(const char* name, FbxNameMatch match) const;
    FbxPropertyRef FindChildOfType(const char* name, const FbxDataTypeRef& dataType,
                                   FbxNameMatch match) const;
    FbxPropertyRef FindByPath(const char* path, const char* separators, FbxNameMatch match) const;
    void BeginBatch() const;
    void EndBatch() const;

    // --- Destruction ---
    bool DestroyEntry() const;
    bool DisconnectAllAndDestroy() const;
    bool DestroyRecursive() const;
    bool DestroyChildren() const;

    // --- Connections (FbxPropertyRefConnections.cpp) ---
    // A type word without bit 0x1 or 0x2 gains 2, then one without 0x4, 0x8 or 0x10
    // gains 4: 0 connects with 6.
    bool ConnectSource(const FbxPropertyRef& source, int32_t type) const;
    bool ConnectSourceObject(const FbxObject* object, int32_t type) const;
    bool ConnectSourceProperty(const FbxPropertyRef& source) const { return ConnectSource(source, 0); }
    bool ConnectDestination(const FbxPropertyRef& destination, int32_t type) const;
    bool ConnectDestinationObject(const FbxObject* object, int32_t type) const;
    bool ConnectDestinationProperty(const FbxPropertyRef& destination) const {
        return ConnectDestination(destination, 0);
    }
    bool DisconnectSource(const FbxPropertyRef& source) const;
    bool DisconnectSourceObject(const FbxObject* object) const;
    bool DisconnectDestination(const FbxPropertyRef& destination) const;
    bool DisconnectDestinationObject(const FbxObject* object) const;

    // Last matching connection first; true when every disconnection succeeded.
    bool DisconnectAllSources() const;
    bool DisconnectSourcesMatching(const FbxFilterHandle& filter) const;
    bool DisconnectAllSourceObjects() const;
    bool DisconnectSourceObjectsMatching(const FbxFilterHandle& criteria) const;
    bool DisconnectAllDestinations() const;
    bool DisconnectDestinationsMatching(const FbxFilterHandle& filter) const;
    bool DisconnectAllDestinationObjects() const;
    bool DisconnectDestinationObjectsMatching(const FbxFilterHandle& criteria) const;

    bool HasSource(const FbxPropertyRef& source) const;
    bool HasSourceProperty(const FbxPropertyRef& source) const { return HasSource(source); }
    bool HasSourceObject(const FbxObject* object) const;
    bool HasDestinationProperty(const FbxPropertyRef& destination) const;
    bool HasDestinationObject(const FbxObject* object) const;

    int32_t CountSources() const;
    FbxPropertyRef GetSource(int32_t index) const;
    int32_t CountSourcesByFilter(const FbxFilterHandle& filter) const;
    FbxPropertyRef GetSourceByFilter(const FbxFilterHandle& filter, int32_t index) const;
    int32_t GetSourceCount() const;
    FbxObject* GetSourceAt(int32_t index) const;
    int32_t GetSourceObjectCount(const FbxFilterHandle& criteria) const;
    FbxObject* GetSourceObject(const FbxFilterHandle& criteria, int32_t index) const;
    int32_t GetSourcePropertyCount() const;
    FbxPropertyRef GetSourcePropertyAt(int32_t index) const;

    int32_t CountDestinations() const;
    FbxPropertyRef GetDestination(int32_t index) const;
    int32_t CountDestinationsByFilter(const FbxFilterHandle& filter) const;
    FbxPropertyRef GetDestinationByFilter(const FbxFilterHandle& filter, int32_t index) const;
    int32_t GetDestinationCount() const;
    FbxObject* GetDestinationAt(int32_t index) const;
    int32_t CountDestinationsMatching(const FbxFilterHandle& criteria) const;
    FbxObject* GetDestinationMatching(const FbxFilterHandle& criteria, int32_t index) const;
    int32_t GetDestinationPropertyCount() const;
    FbxPropertyRef GetDestinationPropertyAt(int32_t index) const;

    // The first connection from index start on that the filter passes and whose
    // property name (an object's name for a root property) is the text exactly.
    FbxPropertyRef FindSourceByName(const FbxFilterHandle& filter, const char* name, int32_t start) const;
    FbxPropertyRef FindDestinationByName(const FbxFilterHandle& filter, const char* name,
                                         int32_t start) const;
    FbxObject* FindSourceObjectByName(const FbxFilterHandle& criteria, const char* name, int32_t start) const;
    FbxObject* FindAnySourceObjectByName(const char* name, int32_t start) const;
    FbxPropertyRef FindDestinationPropertyByName(const char* name, int32_t start) const;

    // --- Animation (FbxPropertyRefAnimation.cpp): none while animation is not linked in ---
    // The owner's scene's evaluator, or the manager's default one outside scenes.
    FbxObject* GetAnimationEvaluator() const;
    // The property's curve node on the layer; with create, one is added when there is none.
    FbxObject* FindCurveNode(FbxObject* layer, bool create) const;
    FbxObject* CreateCurveNode(FbxObject* layer) const;
    // On the owner when that is a layer, else on the stack's first layer; a null
    // stack is the scene's first stack, or its current one.
    FbxObject* FindCurveNodeOnStack(FbxObject* stack, bool create) const;
    FbxObject* FindCurveNodeOnCurrentStack(bool create) const;
    // The first curve of the named channel (null or "": channel 0) of the curve
    // node on the layer; with create, the node and the curve are made when missing.
    FbxObject* FindAnimCurve(FbxObject* layer, const char* propertyName, const char* channelName,
                             bool create) const;
    FbxObject* FindChannelCurve(FbxObject* layer, const char* channelName, bool create) const;
    // Keys on the curve node of the layer (null: the current stack's first layer).
    bool IsAnimated(FbxObject* layer) const;

    // --- Notifications: the owner's answer, true without owner or events ---
    bool NotifyOwnerBeforeSet() const { return NotifyOwner(FbxPropertyEventType::eBeforeSet); }
    bool NotifyOwnerValueSet() const { return NotifyOwner(FbxPropertyEventType::eValueSet); }
    bool NotifyOwnerBeforeGet() const { return NotifyOwner(FbxPropertyEventType::eBeforeGet); }

private:
    // The table when the handle is valid, else null: one registry lookup.
    FbxPropertyTable* ValidTable() const { return mId != -1 ? GetTable() : nullptr; }
    bool NotifyOwner(FbxPropertyEventType type) const;
    bool NotifyOwner(const FbxPropertyTable* table, FbxPropertyEventType type) const;
    // Whether a read of the handle's table (null: false) may go ahead: the owner
    // heard of it before and agreed.
    bool MayRead(FbxPropertyTable* table) const;
    // GetValueTyped of the handle's table (null: false), inline where this file's
    // reads call it.
    bool ReadValue(FbxPropertyTable* table, void* buffer, FbxValueType type) const;
    FbxPropertyRef Same(int32_t id) const {
        FbxPropertyRef same;
        if (id != -1) same.mTableKey = mTableKey, same.mId = id;
        return same;
    }
    double GetLimit(FbxPropertyLimitSlot slot) const;
    bool SetLimit(FbxPropertyLimitSlot slot, double value) const;

    FbxPropertyTableKey mTableKey;
    int32_t mId = -1;
};
static_assert(sizeof(FbxPropertyRef) == 16);

}  // namespace vuvuvu
