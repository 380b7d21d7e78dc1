/*
 * Implements a handle, {table key, id}, that looks its table up on every use and forwards the work
 * to it with its id. Each typed read first asks the owning object for leave. A write asks, stores
 * and then announces the new value, so the owner can stop either one. Creation, lookup and
 * hierarchy calls turn the id that the table answers into another handle on the same table, with
 * -1 becoming an invalid handle. Calls on a handle whose table is gone return a neutral answer
 * such as false, 0, empty text or an invalid handle. Destruction works from the deepest children
 * upwards and cuts a property's connections before removing its entry.
 */
#include "vuvuvu/objects/FbxPropertyRef.h"

#include <cstring>

#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/internal/FbxScratchValue.h"

namespace vuvuvu {
namespace {

// Lists the types that refuse limits, so a value type added to the enum later accepts them unless
// it is named here.
bool ValueTypeTakesLimits(FbxValueType code) {
    switch (code) {
        case FbxValueType::Vector4:
        case FbxValueType::Matrix:
        case FbxValueType::String:
        case FbxValueType::Time:
        case FbxValueType::Reference:
        case FbxValueType::Blob:
        case FbxValueType::Distance:
        case FbxValueType::DateTime:
            return false;
        default:
            return true;
    }
}

bool IsEnumCode(FbxValueType code) {
    return code == FbxValueType::Enum || code == FbxValueType::StringListEnum;
}

}  // namespace

// Id 0 is the root entry of a table, the parent under which an object's own properties hang.
FbxPropertyRef FbxPropertyRef::RootOf(const FbxObject* object) {
    if (!object) return {};
    FbxPropertyTable* table = object->GetPropertyTable();
    return table ? FbxPropertyRef(table, 0) : FbxPropertyRef();
}

// --- Identity and ownership ---

void FbxPropertyRef::SetOwner(FbxObject* object) const {
    // The owner belongs to the table, not to this one property: the id plays no part, and every
    // handle on the same table sees the change.
    if (FbxPropertyTable* table = GetTable()) table->SetOwner(object);
}

FbxObject* FbxPropertyRef::GetTemplateOwner() const {
    const FbxPropertyTable* table = GetTable();
    if (!table || !table->GetTemplate()) return nullptr;
    return table->GetTemplate()->GetOwner();
}

// --- Creation ---

FbxPropertyRef FbxPropertyRef::CreateChildWithLabel(const FbxPropertyRef& parent, const char* name,
                                                    const FbxDataTypeRef& dataType, const char* label) {
    FbxPropertyTable* table = parent.ValidTable();
    if (!table || !dataType.IsValid()) return {};
    // A failed AddTypedChild answers -1, which Same turns into an invalid handle, so the check
    // below covers that case.
    const FbxPropertyRef child = parent.Same(table->AddTypedChild(parent.mId, name, dataType.GetTable()));
    // A null or empty label is skipped, leaving the new child as the table made it.
    if (child.IsValid() && label && *label) child.SetLabel(label);
    return child;
}

FbxPropertyRef FbxPropertyRef::FindOrCreate(const FbxPropertyRef& parent, const FbxDataTypeRef& dataType,
                                            const char* name, const char* label, bool findFirst,
                                            bool* foundOut) {
    if (foundOut) *foundOut = false;
    if (!parent.IsValid()) return {};
    if (findFirst) {
        // A child found this way is returned untouched: the data type and label passed in apply
        // only to a newly created one.
        const FbxPropertyRef found = parent.FindChildByName(name, FbxNameMatch::eExact);
        if (found.IsValid()) {
            if (foundOut) *foundOut = true;
            return found;
        }
    }
    return CreateChildWithLabel(parent, name, dataType, label);
}

// A null object, or one without a table, gives an invalid root, and FindOrCreate then returns an
// invalid handle without creating anything.
FbxPropertyRef FbxPropertyRef::CreateDynamic(const FbxObject* object, const FbxDataTypeRef& dataType,
                                             const char* name, const char* label, bool findFirst,
                                             bool* foundOut) {
    if (foundOut) *foundOut = false;
    return FindOrCreate(RootOf(object), dataType, name, label, findFirst, foundOut);
}

FbxPropertyRef FbxPropertyRef::CreateLike(const FbxPropertyRef& parent, const FbxPropertyRef& source,
                                          bool findFirst) {
    if (!parent.IsValid() || !source.IsValid()) return {};
    const char* name = source.GetNameText();
    if (findFirst) {
        const FbxPropertyRef found = parent.FindChildByName(name, FbxNameMatch::eExact);
        // An existing child is handed back as it is; none of the source's label, limits, flags or
        // items are copied onto it.
        if (found.IsValid()) return found;
    }
    const FbxDataTypeRef dataType = source.GetDataType();
    // A property declared with a bare value-type code has no data type to pass on.
    const FbxPropertyRef child =
        dataType.IsValid()
            ? CreateChildWithLabel(parent, name, dataType, "")
            : parent.Same(parent.GetTable()->AddCodedChild(parent.mId, name, source.GetValueType()));
    if (!child.IsValid()) return child;
    // Read straight from the table rather than through GetLabel, so an empty label is copied as
    // empty and never replaced by the name.
    child.SetLabel(source.GetTable()->GetLabel(source.mId));
    // The Has test matters because GetLimitLow answers 0 for an empty slot: without it a source
    // with no limit would give the child a limit of 0.
    if (source.HasLimitLow()) child.SetLimitLow(source.GetLimitLow());
    if (source.HasLimitHigh()) child.SetLimitHigh(source.GetLimitHigh());
    // Each bit is written whether on or off, so a bit the new child started with is cleared when
    // the source lacks it.
    for (uint32_t bit :
         {eFbxPropertyDeclared, eFbxPropertyAnimatable, eFbxPropertyAnimated, eFbxPropertyImported,
          eFbxPropertyUserDefined, eFbxPropertyNotSavable, eFbxPropertyHidden}) {
        child.SetFlag(bit, source.TestFlag(bit));
    }
    const int32_t itemCount = source.GetEnumCount();
    for (int32_t i = 0; i < itemCount; ++i) child.AddEnumItem(source.GetEnumItem(i));
    return child;
}

// --- Values ---

// Inline: every read and write asks, and mostly learns that the owner does not
// listen.
[[gnu::always_inline]] inline bool FbxPropertyRef::NotifyOwner(const FbxPropertyTable* table,
                                                               FbxPropertyEventType type) const {
    // The caller passes the table it has already found, which spares a second registry lookup.
    // True means carry on, and is also the answer when nobody listens; only a handler's own answer
    // can be false.
    FbxObject* owner = table->GetOwner();
    // A half-built object hears nothing: its class is still declaring properties.
    // Nor does one whose class ignores the type (its handler would agree).
    if (!owner || !owner->HasObjectFlags(FbxObject::eInitialized) || !owner->HearsPropertyEvent(type))
        return true;
    return owner->OnPropertyEvent(type, *this);
}

[[gnu::always_inline]] inline bool FbxPropertyRef::MayRead(FbxPropertyTable* table) const {
    // The table and the id are tested first, so an owner is never asked about a handle that names
    // nothing.
    return table && mId != -1 && NotifyOwner(table, FbxPropertyEventType::eBeforeGet);
}

[[gnu::always_inline]] inline bool FbxPropertyRef::ReadValue(FbxPropertyTable* table, void* buffer,
                                                             FbxValueType type) const {
    // The owner is asked before the table is read, so a refusal leaves the buffer as the caller
    // passed it.
    return MayRead(table) && table->GetValue(mId, buffer, type);
}

bool FbxPropertyRef::GetValueTyped(void* buffer, FbxValueType type) const {
    return ReadValue(GetTable(), buffer, type);
}

// The order is ask, store, announce. The final result is the owner's answer to eValueSet, which
// comes after the table has taken the value, so a false return does not prove that the old value
// is still there.
bool FbxPropertyRef::SetValueTyped(const void* value, FbxValueType type, bool check) const {
    FbxPropertyTable* table = GetTable();
    if (!table || mId == -1 || !NotifyOwner(table, FbxPropertyEventType::eBeforeSet)) return false;
    if (!table->SetValue(mId, value, type, check)) return false;
    return NotifyOwner(table, FbxPropertyEventType::eValueSet);
}

bool FbxPropertyRef::GetValueTypedIn(FbxPropertyTable& table, void* buffer, FbxValueType type) const {
    // Another table holds another property under the same id.
    if (table.Key() != mTableKey) return false;
    return ReadValue(&table, buffer, type);
}

float FbxPropertyRef::GetFloat() const {
    float value = 0.0f;
    // The local is returned only after a successful read; otherwise the answer is a plain 0,
    // whatever the buffer holds.
    return ReadValue(GetTable(), &value, FbxValueType::Float) ? value : 0.0f;
}

double FbxPropertyRef::GetDouble() const {
    FbxPropertyTable* table = GetTable();
    // The table was found by this handle's key, so the key test in GetDoubleIn passes here; it
    // guards callers who bring a table of their own.
    return table ? GetDoubleIn(*table) : 0.0;
}

double FbxPropertyRef::GetDoubleIn(FbxPropertyTable& table) const {
    double value = 0.0;
    // The key is compared before the owner is asked, so a wrong table raises no event. GetNumber
    // takes no type code, unlike the GetValue behind the other reads.
    return table.Key() == mTableKey && MayRead(&table) && table.GetNumber(mId, &value) ? value : 0.0;
}

FbxAffineMatrix FbxPropertyRef::GetMatrix() const {
    FbxAffineMatrix value = FbxAffineMatrix::ConstructZero();
    // On failure a fresh zero matrix is returned instead of the local. The blob, distance and
    // string getters below follow the same pattern.
    if (!GetValueTyped(&value, FbxValueType::Matrix)) return FbxAffineMatrix::ConstructZero();
    return value;
}

FbxBlobValue FbxPropertyRef::GetBlob() const {
    FbxBlobValue value;
    if (!GetValueTyped(&value, FbxValueType::Blob)) return FbxBlobValue();
    return value;
}

FbxLength FbxPropertyRef::GetDistance() const {
    FbxLength value;
    if (!GetValueTyped(&value, FbxValueType::Distance)) return FbxLength();
    return value;
}

FbxCharString FbxPropertyRef::GetStringValue() const {
    FbxCharString value;
    if (!GetValueTyped(&value, FbxValueType::String)) return FbxCharString();
    return value;
}

bool FbxPropertyRef::CopyValueFrom(const FbxPropertyRef& source) const {
    if (!IsValid() || !source.IsValid()) return false;
    // The types must match exactly, as one scratch value of this type serves for both the read and
    // the write. Either owner can stop the copy: the source's at eBeforeGet, ours at eBeforeSet.
    const FbxValueType code = GetValueType();
    if (code != source.GetValueType() || code == FbxValueType::Reference || !TypedValueIsKnown(code))
        return false;
    FbxScratchValue value(code);
    // A source that refuses to be read has no value to give: storing the scratch
    // value would overwrite ours with zeros.
    if (!source.GetValueTyped(value.Get(), code)) return false;
    return SetValueTyped(value.Get(), code, true);
}

// False means "not known to be equal": invalid handles, reference or unknown types and refused
// reads give it too. Both sides are read as this handle's value type, and the other's own type is
// not compared first.
bool FbxPropertyRef::HasSameValue(const FbxPropertyRef& other) const {
    if (!IsValid() || !other.IsValid()) return false;
    const FbxValueType code = GetValueType();
    if (code == FbxValueType::Reference || !TypedValueIsKnown(code)) return false;
    FbxScratchValue mine(code);
    FbxScratchValue theirs(code);
    if (!GetValueTyped(mine.Get(), code) || !other.GetValueTyped(theirs.Get(), code)) return false;
    return TypedValueEquals(mine.Get(), theirs.Get(), code);
}

FbxPropertyValueSource FbxPropertyRef::GetValueSource() const {
    const FbxPropertyTable* table = ValidTable();
    // A dead handle reports eLocal, so this answer alone does not show that a local value exists.
    if (!table) return FbxPropertyValueSource::eLocal;
    return table->GetValueSource(mId, FbxPropertyLookupDepth::eShallow);
}

bool FbxPropertyRef::IsNotDirectlyInherited() const {
    const FbxPropertyTable* table = ValidTable();
    return table &&
           table->GetValueSource(mId, FbxPropertyLookupDepth::eDeep) != FbxPropertyValueSource::eInherited;
}

bool FbxPropertyRef::SetValueSource(FbxPropertyLocalMode mode) const {
    FbxPropertyTable* table = GetTable();
    // eInheritAlways can't be set through this call and is refused before the table is touched.
    if (!table || mode == FbxPropertyLocalMode::eInheritAlways) return false;
    table->LocalValue(mId, mode);
    // Success is judged by reading the source back after the change. The comparison is by number,
    // so FbxPropertyValueSource and FbxPropertyLocalMode must keep equal numbers for matching
    // states.
    return static_cast<int32_t>(GetValueSource()) == static_cast<int32_t>(mode);
}

// Settles the two clear cases first: inherited at full depth is default, and a value held locally
// is not. Anything between is decided by the same property on the owner's template source object,
// recursively. A dead handle counts as default, and so does a path that the template object lacks,
// because FindByPath then gives an invalid handle.
bool FbxPropertyRef::HasDefaultValue() const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return true;
    if (table->GetValueSource(mId, FbxPropertyLookupDepth::eDeep) == FbxPropertyValueSource::eInherited) {
        return true;
    }
    if (table->GetValueSource(mId, FbxPropertyLookupDepth::eShallow) == FbxPropertyValueSource::eLocal) {
        return false;
    }
    const FbxObject* owner = table->GetOwner();
    if (!owner) return false;
    const FbxObject* source = owner->GetTemplateSourceObject();
    if (!source) return true;
    // Ids are not shared between tables, so the counterpart is found by path. The separator must
    // stay the '|' that GetHierarchicalName writes.
    const FbxCharString path = GetHierarchicalName();
    return RootOf(source).FindByPath(path.Text(), "|", FbxNameMatch::eExact).HasDefaultValue();
}

// --- Names and metadata ---

const char* FbxPropertyRef::GetNameText() const {
    const FbxPropertyTable* table = GetTable();
    if (!table) return "";
    // The root entry takes its name from the owning object; only a table without an owner falls
    // through to the name stored for id 0.
    if (mId == 0) {
        const FbxObject* owner = table->GetOwner();
        if (owner) return owner->GetName();
    }
    return table->GetName(mId);
}

FbxCharString FbxPropertyRef::GetLabel(bool fallbackToName) const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return FbxCharString();
    const char* label = table->GetLabel(mId);
    // The label is dereferenced without a null test, so this relies on the table answering a
    // missing label with empty text.
    if (*label == '\0' && fallbackToName) return GetName();
    return FbxCharString(label);
}

bool FbxPropertyRef::SetLabel(const char* text) const {
    FbxPropertyTable* table = ValidTable();
    return table && table->SetLabel(mId, text);
}

// Builds the path by recursion up to the root, whose name is left out. For root > A > B, asking B
// finds parent A; A's parent has id 0, so A yields "A", and B appends to give "A|B".
FbxCharString FbxPropertyRef::GetHierarchicalName() const {
    const FbxPropertyRef parent = GetParent();
    if (!parent.IsValid() || parent.mId == 0) return GetName();
    FbxCharString name = parent.GetHierarchicalName();
    name.AppendChar('|');
    name.AppendText(GetNameText());
    return name;
}

FbxDataTypeRef FbxPropertyRef::GetDataType() const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return {};
    // The definition is resolved through the table, and both a missing record and a record without
    // a data type lead to an invalid handle. CreateLike relies on that to fall back to the bare
    // value-type code.
    const FbxPropertyDefinition* definition = table->ResolveDefinition(mId).record;
    if (!definition || !definition->DataType()) return {};
    // Data-type tables are only read through a property's definition; the handle
    // is how callers name them.
    return FbxDataTypeRef(const_cast<FbxPropertyTable*>(definition->DataType()));
}

FbxValueType FbxPropertyRef::GetValueType() const {
    if (FbxPropertyTable* table = ValidTable()) return table->GetValueType(mId);
    // The zero enumerator is the answer for a dead handle, so callers that must tell the two apart
    // check IsValid first, as CopyValueFrom does.
    return FbxValueType{};
}

void* FbxPropertyRef::GetAttachedData() const {
    if (FbxPropertyTable* table = ValidTable()) return table->GetAttachedData(mId);
    return nullptr;
}

bool FbxPropertyRef::SetAttachedData(void* data) const {
    FbxPropertyTable* table = ValidTable();
    return table && table->SetAttachedData(mId, data);
}

int32_t FbxPropertyRef::GetUserTag() const {
    if (FbxPropertyTable* table = ValidTable()) return table->GetUserTag(mId);
    return 0;
}

bool FbxPropertyRef::SetUserTag(int32_t tag) const {
    FbxPropertyTable* table = ValidTable();
    return table && table->SetUserTag(mId, tag);
}

// --- Flags ---

uint32_t FbxPropertyRef::GetFlags() const {
    if (FbxPropertyTable* table = ValidTable()) return table->GetFlags(mId);
    // With no bits set, TestFlag answers false for a dead handle whatever it is asked.
    return 0;
}

// The argument is a mask, so several bits can be switched together, all to the same state.
bool FbxPropertyRef::SetFlag(uint32_t bits, bool on) const {
    FbxPropertyTable* table = ValidTable();
    return table && table->SetFlags(mId, bits, on);
}

// Looks at where the flag's state comes from, not at whether it is on: a flag set to off on this
// property itself can still count as modified.
bool FbxPropertyRef::IsFlagModified(uint32_t bits) const {
    const FbxPropertyTable* table = ValidTable();
    return table && !table->IsFlagInherited(bits, FbxPropertyLookupDepth::eDeep, mId);
}

// --- Limits ---

bool FbxPropertyRef::LimitsAllowed() const {
    const FbxPropertyTable* table = ValidTable();
    return table && ValueTypeTakesLimits(table->GetValueType(mId));
}

bool FbxPropertyRef::HasLimitLow() const {
    FbxPropertyTable* table = ValidTable();
    return table && table->HasLimit(mId, FbxPropertyLimitSlot::eLow);
}

bool FbxPropertyRef::HasLimitHigh() const {
    FbxPropertyTable* table = ValidTable();
    return table && table->HasLimit(mId, FbxPropertyLimitSlot::eHigh);
}

double FbxPropertyRef::GetLimit(FbxPropertyLimitSlot slot) const {
    double value = 0.0;
    const FbxPropertyTable* table = ValidTable();
    // An empty slot and a limit of exactly 0 both read as 0.0; HasLimitLow and HasLimitHigh tell
    // them apart.
    if (!table || !table->GetLimit(mId, slot, &value, FbxValueType::Number)) return 0.0;
    return value;
}

// The value type is checked before the table is asked to store, so a String or Matrix property,
// for example, answers false and keeps no limit.
bool FbxPropertyRef::SetLimit(FbxPropertyLimitSlot slot, double value) const {
    FbxPropertyTable* table = ValidTable();
    return table && ValueTypeTakesLimits(table->GetValueType(mId)) &&
           table->SetLimit(mId, slot, &value, FbxValueType::Number);
}

double FbxPropertyRef::GetLimitLow() const {
    return GetLimit(FbxPropertyLimitSlot::eLow);
}

double FbxPropertyRef::GetLimitHigh() const {
    return GetLimit(FbxPropertyLimitSlot::eHigh);
}

bool FbxPropertyRef::SetLimitLow(double value) const {
    return SetLimit(FbxPropertyLimitSlot::eLow, value);
}

bool FbxPropertyRef::SetLimitHigh(double value) const {
    return SetLimit(FbxPropertyLimitSlot::eHigh, value);
}

bool FbxPropertyRef::SetLimits(double low, double high) const {
    // Both calls run before the results are combined, so a failure of the low limit does not stop
    // the high one. A false return can therefore leave one of the two set. The pair is not checked
    // for low being below high.
    const bool lowSet = SetLimitLow(low);
    const bool highSet = SetLimitHigh(high);
    return lowSet && highSet;
}

// --- Enum items ---

int32_t FbxPropertyRef::AddEnumItem(const char* text, bool knownNew) const {
    if (FbxPropertyTable* table = ValidTable()) return table->AddEnumItem(mId, text, knownNew);
    // -1 stands for no item, since 0 is a usable index.
    return -1;
}

int32_t FbxPropertyRef::GetEnumCount() const {
    if (FbxPropertyTable* table = ValidTable()) return table->GetEnumCount(mId);
    return 0;
}

const char* FbxPropertyRef::GetEnumItem(int32_t index) const {
    const FbxPropertyTable* table = ValidTable();
    if (!table) return nullptr;
    // A property whose definition can't be resolved answers empty text, whereas a dead handle or a
    // property that is no enum answers null; callers must be ready for both.
    if (!table->ResolveDefinition(mId).record) return "";
    if (!IsEnumCode(table->GetValueType(mId))) return nullptr;
    return table->GetEnumItem(mId, index);
}

// --- Hierarchy ---

FbxPropertyRef FbxPropertyRef::GetParent() const {
    // The table answers -1 when there is no such entry and Same makes that an invalid handle, so
    // walks over parents, siblings or descendants can end on IsValid.
    if (FbxPropertyTable* table = ValidTable()) return Same(table->GetParent(mId));
    return FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::GetFirstChild() const {
    if (FbxPropertyTable* table = ValidTable()) return Same(table->GetFirstChild(mId));
    return FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::GetNextSibling() const {
    if (FbxPropertyTable* table = ValidTable()) return Same(table->GetNextSibling(mId));
    return FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::GetFirstDescendant() const {
    if (FbxPropertyTable* table = ValidTable()) return Same(table->GetFirstDescendant(mId));
    return FbxPropertyRef();
}

// This handle is the top of the subtree being walked and "after" is the last entry visited. A walk
// starts with GetFirstDescendant and passes each result back in here.
FbxPropertyRef FbxPropertyRef::GetNextDescendant(const FbxPropertyRef& after) const {
    const FbxPropertyTable* table = ValidTable();
    // An id means something only within its own table, so an "after" from another table ends the
    // walk instead of being taken for an unrelated entry here.
    if (!table || after.mTableKey != mTableKey) return {};
    return Same(table->GetNextDescendant(mId, after.mId));
}

FbxPropertyRef FbxPropertyRef::FindChildByName(const char* name, FbxNameMatch match) const {
    if (FbxPropertyTable* table = ValidTable()) return Same(table->FindChild(mId, name, nullptr, match));
    return FbxPropertyRef();
}

// Differs from FindChildByName in passing the data type's table to the search, where that one
// passes null and matches on the name alone.
FbxPropertyRef FbxPropertyRef::FindChildOfType(const char* name, const FbxDataTypeRef& dataType,
                                               FbxNameMatch match) const {
    if (FbxPropertyTable* table = ValidTable())
        return Same(table->FindChild(mId, name, dataType.GetTable(), match));
    return FbxPropertyRef();
}

FbxPropertyRef FbxPropertyRef::FindByPath(const char* path, const char* separators,
                                          FbxNameMatch match) const {
    if (FbxPropertyTable* table = ValidTable())
        return Same(table->FindByPath(mId, path, nullptr, match, separators));
    return FbxPropertyRef();
}

// The batch is opened on the whole table, not just this property. Each call must be paired with
// EndBatch on a handle of the same table.
void FbxPropertyRef::BeginBatch() const {
    if (FbxPropertyTable* table = GetTable()) table->BeginBatch();
}

void FbxPropertyRef::EndBatch() const {
    if (FbxPropertyTable* table = GetTable()) table->EndBatch();
}

// --- Destruction ---

bool FbxPropertyRef::DestroyEntry() const {
    // Removes only this entry through the table; connections and children are the business of the
    // calls below.
    FbxPropertyTable* table = ValidTable();
    return table && table->DestroyEntry(mId);
}

bool FbxPropertyRef::DisconnectAllAndDestroy() const {
    if (!IsValid()) return false;
    // Connections are cut while the entry still exists, as the disconnect calls work through this
    // handle. Their answers are not looked at: the result is DestroyEntry's alone.
    DisconnectAllSources();
    DisconnectAllDestinations();
    return DestroyEntry();
}

// The first child is fetched anew on each round because the previous one has been destroyed and
// can't lead to its sibling. On failure the children already destroyed stay gone.
bool FbxPropertyRef::DestroyChildren() const {
    if (!IsValid()) return false;
    // A child that cannot go would be found first again; stop rather than spin.
    for (FbxPropertyRef child = GetFirstChild(); child.IsValid(); child = GetFirstChild()) {
        if (!child.DestroyRecursive()) return false;
    }
    return true;
}

// Children go before their parent. For A with children B and C, and D under B, the order is D, B,
// C, A. If a descendant can't be destroyed, this property keeps both its entry and its
// connections.
bool FbxPropertyRef::DestroyRecursive() const {
    if (!DestroyChildren()) return false;
    return DisconnectAllAndDestroy();
}

// --- Notifications ---

bool FbxPropertyRef::NotifyOwner(FbxPropertyEventType type) const {
    const FbxPropertyTable* table = GetTable();
    // Without a table there is nobody to object, so the answer is true; MayRead, by contrast,
    // answers false for a missing table.
    return !table || NotifyOwner(table, type);
}

}  // namespace vuvuvu
