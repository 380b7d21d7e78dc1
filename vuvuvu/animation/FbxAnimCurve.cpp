/*
 * Gives an animation curve object its keys by wrapping one owned KFCurve store: calls address keys
 * by index or time, are checked here and then handed to the store. Extrapolation modes and counts
 * live twice, in the object's fields and in the store. The fields lead and are pushed down when
 * they are set and before the store is handed out or written; only after a file read does the
 * store lead. Writing a whole key by index goes through PutRecordAt, while flag setters take a
 * writable attribute, change it and notify the store. The store is made in BuildPropertyTable and
 * dropped in TearDown.
 */
#include "vuvuvu/animation/FbxAnimCurve.h"

#include <cmath>
#include <cstring>

#include "vuvuvu/animation/kfcurve/internal/KFCurveAttributeWrites.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

// constinit has these handles initialised at compile time, so static initialisers in other
// translation units can use them whatever order they run in.
constinit FbxClassHandle FbxAnimCurveBase::ClassId;
constinit FbxClassHandle FbxAnimCurve::ClassId;
constinit FbxClassHandle FbxAnimCurveKFCurve::ClassId;

namespace {

int16_t Times9999(float value) {
    return KFCurveEncodeVelocity(value);
}

int16_t ClampedWeight(float weight) {
    return KFCurveEncodeWeight(weight);
}

// Both halves pass through uint16_t so that a negative low value cannot sign-extend over the high
// one: low -1 and high 2 give 0x0002FFFF.
uint32_t PackPair(int16_t low, int16_t high) {
    return static_cast<uint16_t>(low) | static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16;
}

}  // namespace

// --- Curve base ---

void FbxAnimCurveBase::BuildPropertyTable(const FbxObject* source) {
    // The base table comes first; the four fields then get their starting values. No push happens
    // here, as a derived class makes its store only after this returns.
    FbxObject::BuildPropertyTable(source);
    mPreMode = 1;
    mPreCount = 0;
    mPostMode = 1;
    mPostCount = 0;
}

// An object of another class, or this one itself, leaves everything as it was. Only the fields are
// copied: nothing is pushed to a store here, which is one reason GetKFCurve and StoreToFile push
// before they use it.
FbxObject& FbxAnimCurveBase::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const auto& curve = static_cast<const FbxAnimCurveBase&>(other);
    mPreMode = curve.mPreMode;
    mPreCount = curve.mPreCount;
    mPostMode = curve.mPostMode;
    mPostCount = curve.mPostCount;
    return *this;
}

// --- Curve interface ---

FbxAnimCurve* FbxAnimCurve::Create(FbxObjectManager* manager, const char* name) {
    // ClassId is the interface's own, so the manager decides which concrete class is made; the
    // cast relies on that class deriving from FbxAnimCurve.
    if (!manager) return nullptr;
    return static_cast<FbxAnimCurve*>(manager->CreateObjectOfClass(ClassId, name));
}

// The new curve becomes a source of the object's root property and lives in the object's manager.
// Null comes back for a null object, for one without a manager, or when creation fails.
FbxAnimCurve* FbxAnimCurve::CreateConnectedTo(FbxObject* object, const char* name) {
    if (!object || !object->GetManager()) return nullptr;
    FbxAnimCurve* curve = Create(object->GetManager(), name);
    if (curve) object->RootProperty().ConnectSourceObject(curve, 0);
    return curve;
}

// This setter and the three below change one field and then push all four, so the store never
// holds a new mode beside an outdated count.
void FbxAnimCurve::SetPreExtrapolation(int32_t mode) {
    mPreMode = mode;
    PushExtrapolation();
}

void FbxAnimCurve::SetPreExtrapolationCount(int32_t count) {
    mPreCount = count;
    PushExtrapolation();
}

void FbxAnimCurve::SetPostExtrapolation(int32_t mode) {
    mPostMode = mode;
    PushExtrapolation();
}

void FbxAnimCurve::SetPostExtrapolationCount(int32_t count) {
    mPostCount = count;
    PushExtrapolation();
}

// --- The store-backed curve: object part ---

FbxObject* FbxAnimCurveKFCurve::Allocate(FbxObjectManager* manager, const char* name,
                                         const FbxObject* source) {
    return AllocateAs<FbxAnimCurveKFCurve>(manager, name, source);
}

void FbxAnimCurveKFCurve::BuildPropertyTable(const FbxObject* source) {
    FbxAnimCurveBase::BuildPropertyTable(source);
    // Made last, once the base has set the extrapolation fields. The store keeps its own defaults
    // until the first push.
    mStore = KFCurve::Create();
}

void FbxAnimCurveKFCurve::TearDown(bool recursive) {
    // Evaluators may hold the store: its end is a change they must hear of.
    if (mStore) KFCurve::CountEdit();
    // Dropped before the base teardown; from here on the methods that test mStore take their
    // no-store path.
    mStore.reset();
    FbxAnimCurve::TearDown(recursive);
}

// Always copies the keys too; CopyCurve lets the caller leave them out. The class test has to come
// before the cast.
FbxObject& FbxAnimCurveKFCurve::CopyFrom(const FbxObject& other) {
    if (&other != this && SameClassAs(other)) CopyCurve(static_cast<const FbxAnimCurve&>(other), true);
    return *this;
}

void FbxAnimCurveKFCurve::CopyCurve(const FbxAnimCurve& other, bool withKeys) {
    if (&other == this || !SameClassAs(other)) return;
    // The qualified call runs the base version directly. A virtual call would land in this class's
    // CopyFrom, which calls CopyCurve again, without end.
    FbxAnimCurveBase::CopyFrom(other);
    const auto& source = static_cast<const FbxAnimCurveKFCurve&>(other);
    // If either side lacks a store, the object part and the extrapolation fields are still copied,
    // but no keys are.
    if (mStore && source.mStore) mStore->CopyFrom(*source.mStore, withKeys);
}

// Takes ownership of the store. The curve's extrapolation fields are not updated from it, so the
// next push overwrites whatever extrapolation the new store came with.
void FbxAnimCurveKFCurve::ReplaceKFCurve(FbxOwned<KFCurve> store) {
    // The curve is being handed the store it already owns. Releasing the parameter keeps its
    // destructor from deleting the object mStore still points to.
    if (store.get() == mStore.get()) {
        (void)store.release();
        return;
    }
    // Counted before the assignment ends the old store, since evaluators may have resolved down to
    // it.
    KFCurve::CountEdit();
    mStore = static_cast<FbxOwned<KFCurve>&&>(store);
}

// --- Extrapolation ---

void FbxAnimCurveKFCurve::PushExtrapolation() {
    // Fields set while there is no store are kept and reach one with a later push.
    if (!mStore) return;
    mStore->SetPreExtrapolation(mPreMode, mPreCount);
    mStore->SetPostExtrapolation(mPostMode, mPostCount);
}

// The four Store functions go through the public setters, so that the field and the store change
// together; writing to the store alone would be undone by the next push.
void FbxAnimCurveKFCurve::StorePreExtrapolationMode(int32_t mode) {
    SetPreExtrapolation(mode);
}

void FbxAnimCurveKFCurve::StorePreRepetitionCount(int32_t count) {
    SetPreExtrapolationCount(count);
}

void FbxAnimCurveKFCurve::StorePostExtrapolationMode(int32_t mode) {
    SetPostExtrapolation(mode);
}

void FbxAnimCurveKFCurve::StorePostRepetitionCount(int32_t count) {
    SetPostExtrapolationCount(count);
}

// Pushes first, because CopyFrom and ReplaceKFCurve can leave the store behind the fields. The
// curve keeps ownership: the pointer is valid only until ReplaceKFCurve or TearDown, and is null
// without a store.
KFCurve* FbxAnimCurveKFCurve::GetKFCurve() {
    PushExtrapolation();
    return mStore.get();
}

// --- Whole curve ---

void FbxAnimCurveKFCurve::RemoveAllKeys() {
    if (mStore) mStore->RemoveAllKeys();
}

FbxTimeValue FbxAnimCurveKFCurve::KeyTime(int32_t index) const {
    // The accessors guarded by HasKey dereference mStore straight after it, so HasKey must stay
    // false whenever there is no store.
    return HasKey(index) ? mStore->GetKeyTime(index) : FbxTimeValue(kNoTime);
}

float FbxAnimCurveKFCurve::EvaluateAtKeyIndex(double index) const {
    return mStore ? mStore->ValueAtFractionalIndex(index) : 0.0f;
}

// Reads the first and last key only, relying on keys lying in time order. With fewer than two keys
// the span is left untouched and the result is false.
bool FbxAnimCurveKFCurve::GetKeySpan(FbxTimeSpan& span) const {
    if (!mStore || mStore->CountKeys() < 2) return false;
    span.start = mStore->GetKeyTime(0);
    span.stop = mStore->GetKeyTime(mStore->CountKeys() - 1);
    return true;
}

void FbxAnimCurveKFCurve::ReserveKeys(int32_t count) {
    if (mStore) mStore->ReserveKeys(count, false);
}

void FbxAnimCurveKFCurve::BeginKeyEdit() {
    if (mStore) mStore->BeginKeyEdit();
}

void FbxAnimCurveKFCurve::EndKeyEdit() {
    if (mStore) mStore->EndKeyEdit();
}

// Without a store the result is -1 and last is not written, so a caller's search hint survives.
double FbxAnimCurveKFCurve::FindKeyIndex(FbxTimeValue time, int32_t* last) const {
    return mStore ? mStore->FractionalKeyIndex(time, last) : -1.0;
}

float FbxAnimCurveKFCurve::EvaluateLeftDerivative(FbxTimeValue time, int32_t* last) const {
    return mStore ? mStore->LeftDerivativeAtTime(time, last) : 0.0f;
}

float FbxAnimCurveKFCurve::EvaluateRightDerivative(FbxTimeValue time, int32_t* last) const {
    return mStore ? mStore->RightDerivativeAtTime(time, last) : 0.0f;
}

// --- Whole keys ---

bool FbxAnimCurveKFCurve::PutRecordAt(int32_t index, int64_t time, float value,
                                      const KFCurveKeyAttributeContents& contents, bool checkOrder,
                                      bool allowAppend) {
    // An index may name an existing key or, with allowAppend, the place just after the last. With
    // 3 keys, 0 to 2 overwrite, 3 appends and 4 is refused, so no gap can arise.
    if (!mStore || index < 0) return false;
    const int32_t count = mStore->CountKeys();
    if (index > count || (index == count && !allowAppend)) return false;
    // Times must stay strictly ascending, so an equal time is refused as well. With keys at ticks
    // 10, 20 and 30, index 1 accepts 11 to 29. The last key and an appended one are compared with
    // their predecessor alone.
    if (checkOrder) {
        if (index > 0 && !(mStore->GetKeyTime(index - 1).Ticks() < time)) return false;
        if (index + 1 < count && !(time < mStore->GetKeyTime(index + 1).Ticks())) return false;
    }
    // Appending needs the next record in an allocated block; grow rather than refuse.
    if (index == count && index / KFCurve::kKeysPerBlock > mStore->LastBlock()) {
        // An index of exactly kKeysPerBlock falls in block 1, so a LastBlock() of 0 means the
        // storage has to grow. At kMaxKeys the append is refused before anything has been written.
        if (index == KFCurve::kMaxKeys || !mStore->GrowKeyStorage(index + 1, false)) return false;
    }
    // The edit bracket spans the fill, the attribute and the notification. Failures inside only
    // leave done false instead of returning, so that EndKeyEdit is reached every time.
    mStore->BeginKeyEdit();
    bool done = false;
    if (mStore->FillKey(index, FbxTimeValue(time), value)) {
        done = mStore->KeySetAttribute(index, contents);
        // The attribute reports itself; time and value changed in the record.
        if (done) mStore->NotifyKeyChange(eKFChangeValues | eKFChangeTimes, index);
    }
    mStore->EndKeyEdit();
    return done;
}

// Takes only keys whose implementation is FbxAnimCurveKeyImplementation; others give false. The
// key's own time is used and must fit between its neighbours, and an index equal to the key count
// appends.
bool FbxAnimCurveKFCurve::ReplaceCurveKey(int32_t index, const FbxAnimCurveKey& key) {
    const auto* record = dynamic_cast<const FbxAnimCurveKeyImplementation*>(key.GetImplementation());
    if (!record) return false;
    const KFCurveKeyDescription d = record->Description();
    return PutRecordAt(
        index, d.time, d.value,
        {d.flags, d.data0, d.data1, PackPair(d.weight0, d.weight1), PackPair(d.velocity0, d.velocity1)}, true,
        true);
}

// Like ReplaceCurveKey, but the index must name an existing key: appending is refused.
bool FbxAnimCurveKFCurve::ReplaceKey(int32_t index, const FbxAnimCurveKeyImplementation& key) {
    const KFCurveKeyDescription d = key.Description();
    return PutRecordAt(
        index, d.time, d.value,
        {d.flags, d.data0, d.data1, PackPair(d.weight0, d.weight1), PackPair(d.velocity0, d.velocity1)}, true,
        false);
}

void FbxAnimCurveKFCurve::SetKey(int32_t index, FbxTimeValue time, float value, int32_t interpolation,
                                 int32_t tangentMode, float data0, float data1, int32_t weightedMode,
                                 float weight0, float weight1, float velocity0, float velocity1) {
    if (!mStore || index < 0 || index > mStore->CountKeys()) return;
    // Overwriting starts from the old key's flags, so bits outside the fields set below carry
    // over; an appended key starts from 0.
    uint32_t flags = index < mStore->CountKeys() ? mStore->KeyAttributeOrDefault(index).flags : 0;
    const uint32_t newInterpolation = static_cast<uint32_t>(interpolation) & eKFInterpolationMask;
    // Has to run before the interpolation bits are replaced, as it compares the old ones with the
    // new. A key turning cubic loses its former weighted and velocity bits; the weighted ones are
    // then set from weightedMode.
    if ((flags & eKFInterpolationMask) != eKFInterpolationCubic &&
        newInterpolation == eKFInterpolationCubic) {
        flags &= ~(eKFWeightedMask | eKFVelocityMask);
    }
    flags = (flags & ~eKFInterpolationMask) | newInterpolation;
    flags &= 0xFCCF80FFu;
    uint32_t tangent = static_cast<uint32_t>(tangentMode) & eKFTangentFieldMask;
    // An automatic tangent on a cubic key also gets the time-independent bit, the same rule
    // SetKeyTangentMode applies.
    if ((tangent & eKFTangentAuto) && newInterpolation == eKFInterpolationCubic)
        tangent |= eKFTangentTimeIndependent;
    flags |= tangent | (static_cast<uint32_t>(weightedMode) & eKFWeightedMask);
    const KFCurveKeyAttributeContents contents = {flags, data0, data1,
                                                  PackPair(ClampedWeight(weight0), ClampedWeight(weight1)),
                                                  PackPair(Times9999(velocity0), Times9999(velocity1))};
    // No order check here: the caller has to pass a time that lies between the neighbouring keys.
    PutRecordAt(index, time.Ticks(), value, contents, false, true);
}

void FbxAnimCurveKFCurve::SetTcbKey(int32_t index, FbxTimeValue time, float value, float tension,
                                    float continuity, float bias) {
    // A TCB key keeps its bias in the word that holds the two packed weights in other keys. The
    // float's bits are copied unchanged, so a bias of 1.0 is stored as 0x3F800000; converting it
    // to an integer would lose the fraction.
    uint32_t biasWord = 0;
    static_assert(sizeof biasWord == sizeof bias);
    std::memcpy(&biasWord, &bias, sizeof biasWord);
    // Unlike SetKey, the flags are built afresh, so nothing of an overwritten key's flags remains.
    // As there, the time order is left to the caller.
    PutRecordAt(index, time.Ticks(), value,
                {eKFInterpolationCubic | eKFTangentTcb, tension, continuity, biasWord, 0}, false, true);
}

// Builds a separate key, so edits to it reach the curve only through a call such as
// ReplaceCurveKey. A bad index gives a default key at time 0.
FbxAnimCurveKey FbxAnimCurveKFCurve::GetKey(int32_t index) const {
    FbxAnimCurveKey key;
    key.SetTime(FbxTimeValue(0));
    if (HasKey(index)) {
        FbxAnimCurveKeyImplementation record;
        record.SetDescription(mStore->GetKeyDescription(index));
        record.SetTime(mStore->GetKeyTime(index));
        key.SetTime(record.GetTime());
        key.GetImplementation()->Assign(record);
    }
    return key;
}

// The new time is not compared with the neighbours' here, as ReplaceKey does; keeping the order is
// up to the caller.
void FbxAnimCurveKFCurve::SetKeyTime(int32_t index, FbxTimeValue time) {
    if (!HasKey(index)) return;
    mStore->SetKeyTimeRaw(index, time);
}

// --- Values ---

float FbxAnimCurveKFCurve::KeyValue(int32_t index) const {
    return HasKey(index) ? mStore->GetKeyValue(index) : 0.0f;
}

void FbxAnimCurveKFCurve::SetKeyValue(int32_t index, float value) {
    if (!HasKey(index)) return;
    mStore->SetKeyValueRaw(index, value);
}

void FbxAnimCurveKFCurve::AddToKeyValue(int32_t index, float delta) {
    if (HasKey(index)) SetKeyValue(index, mStore->GetKeyValue(index) + delta);
}

void FbxAnimCurveKFCurve::MultiplyKeyValue(int32_t index, float factor) {
    if (HasKey(index)) SetKeyValue(index, mStore->GetKeyValue(index) * factor);
}

// Scales stored slopes, so it applies to cubic keys with a user or automatic tangent only; a
// factor of 1 returns before any attribute is touched.
void FbxAnimCurveKFCurve::MultiplyKeyTangents(int32_t index, float factor) {
    if (!HasKey(index) || factor == 1.0f) return;
    if (mStore->KeyInterpolationBits(index) != eKFInterpolationCubic) return;
    const uint32_t mode = mStore->KeyTangentModeBits(index, false);
    const bool user = mode == eKFTangentUser || mode == eKFTangentUserBreak;
    const bool autoMode = mode == eKFTangentAuto || mode == eKFTangentAutoBreak;
    if (!user && !autoMode) return;
    bool nextUser = false;
    if (index + 1 < mStore->CountKeys()) {
        const uint32_t next = mStore->KeyTangentModeBits(index + 1, false);
        nextUser = next == eKFTangentUser || next == eKFTangentUserBreak;
    }
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Writable(*mStore, index);
    if (!attribute) return;
    if (user) attribute->data0 *= factor;
    // data1 belongs to the segment's far end, the next key's left side, so a user tangent there is
    // enough to scale it. With factor 2, an automatic key followed by a user key keeps data0,
    // while a data1 of 3 becomes 6. The last key has no successor, so only its own mode counts.
    if (user || nextUser) attribute->data1 *= factor;
    mStore->NotifyKeyChange(eKFChangeAttributes, index);
}

// --- Attribute bits ---

int32_t FbxAnimCurveKFCurve::KeyInterpolation(int32_t index) const {
    return HasKey(index) ? static_cast<int32_t>(mStore->KeyInterpolationBits(index))
                         : static_cast<int32_t>(eKFInterpolationCubic);
}

void FbxAnimCurveKFCurve::SetKeyInterpolation(int32_t index, int32_t interpolation) {
    if (!HasKey(index) || !mStore->KeyRecordAt(index).attribute) return;
    const uint32_t newBits = static_cast<uint32_t>(interpolation) & eKFInterpolationMask;
    const uint32_t oldBits = mStore->KeyInterpolationBits(index);
    // Leaving early on an unchanged value spares the key a writable attribute and the store's
    // listeners a change notice.
    if (oldBits == newBits) return;
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Writable(*mStore, index);
    if (!attribute) return;
    // Entering cubic resets weights and velocities, so values left from before do not come back to
    // life. Going from cubic to linear keeps them, but the way back to cubic starts from 3333 and
    // 0 again.
    if (oldBits != eKFInterpolationCubic && newBits == eKFInterpolationCubic) {
        attribute->weight0 = attribute->weight1 = 3333;
        attribute->velocity0 = attribute->velocity1 = 0;
        attribute->flags &= ~(eKFWeightedMask | eKFVelocityMask);
    }
    attribute->flags = (attribute->flags & ~eKFInterpolationMask) | newBits;
    mStore->NotifyKeyChange(eKFChangeAttributes, index);
}

int32_t FbxAnimCurveKFCurve::KeyConstantMode(int32_t index) const {
    // Yields the masked flag itself, eKFConstantNext or 0, in the form SetKeyConstantMode accepts.
    return HasKey(index) ? static_cast<int32_t>(mStore->KeyAttributeOrDefault(index).flags & eKFConstantNext)
                         : 0;
}

int32_t FbxAnimCurveKFCurve::KeyTangentMode(int32_t index, bool includeOverrides) const {
    return HasKey(index) ? static_cast<int32_t>(mStore->KeyTangentModeBits(index, includeOverrides))
                         : static_cast<int32_t>(eKFTangentAuto);
}

void FbxAnimCurveKFCurve::SetKeyConstantMode(int32_t index, int32_t mode) {
    if (!HasKey(index) || !mStore->KeyRecordAt(index).attribute) return;
    const uint32_t wanted = static_cast<uint32_t>(mode) & eKFConstantNext;
    if ((mStore->KeyAttributeOrDefault(index).flags & eKFConstantNext) == wanted) return;
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Writable(*mStore, index);
    if (!attribute) return;
    attribute->flags = (attribute->flags & ~eKFConstantNext) | wanted;
    mStore->NotifyKeyChange(eKFChangeAttributes, index);
}

void FbxAnimCurveKFCurve::SetKeyTangentMode(int32_t index, int32_t mode) {
    if (!HasKey(index) || !mStore->KeyRecordAt(index).attribute) return;
    uint32_t bits = static_cast<uint32_t>(mode);
    const uint32_t oldFlags = mStore->KeyAttributeOrDefault(index).flags;
    if ((oldFlags & eKFInterpolationMask) == eKFInterpolationCubic && (bits & eKFTangentAuto)) {
        bits |= eKFTangentTimeIndependent;
    }
    // Replaces the whole tangent field: bits of it that mode does not name are cleared, and flags
    // outside it stay.
    const uint32_t newFlags = (oldFlags & ~eKFTangentFieldMask) | (bits & eKFTangentFieldMask);
    if (newFlags == oldFlags) return;
    // The write goes to a copy of its own: keys sharing the attribute keep theirs.
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Writable(*mStore, index);
    if (!attribute) return;
    attribute->flags = newFlags;
    mStore->NotifyKeyChange(eKFChangeAttributes, index);
}

void FbxAnimCurveKFCurve::SetKeyBreak(int32_t index, bool on) {
    if (!HasKey(index) || !mStore->KeyRecordAt(index).attribute) return;
    const bool current = (mStore->KeyAttributeOrDefault(index).flags & eKFTangentBreak) != 0;
    if (current == on) return;
    KFCurveKeyAttribute* attribute = KFCurveAttributeWrites::Writable(*mStore, index);
    if (!attribute) return;
    // Switches the break bit alone, leaving the rest of the tangent mode as it is, where
    // SetKeyTangentMode would rewrite the field.
    attribute->flags = on ? (attribute->flags | eKFTangentBreak) : (attribute->flags & ~eKFTangentBreak);
    mStore->NotifyKeyChange(eKFChangeAttributes, index);
}

bool FbxAnimCurveKFCurve::KeyBreak(int32_t index) const {
    return HasKey(index) && (mStore->KeyAttributeOrDefault(index).flags & eKFTangentBreak) != 0;
}

// --- Tangents ---

float FbxAnimCurveKFCurve::KeyLeftDerivative(int32_t index) const {
    return HasKey(index) ? mStore->KeyLeftDerivative(index) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyRightDerivative(int32_t index) const {
    return HasKey(index) ? mStore->KeyRightDerivative(index) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyLeftAuto(int32_t index, bool applyClamp) const {
    return HasKey(index) ? mStore->KeyLeftAuto(index, applyClamp) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyRightAuto(int32_t index, bool applyClamp) const {
    return HasKey(index) ? mStore->KeyRightAuto(index, applyClamp) : 0.0f;
}

KeyTangentRecord FbxAnimCurveKFCurve::KeyLeftTangentRecord(int32_t index) const {
    return HasKey(index) ? mStore->KeyLeftTangentInfo(index) : KeyTangentRecord();
}

KeyTangentRecord FbxAnimCurveKFCurve::KeyRightTangentRecord(int32_t index) const {
    return HasKey(index) ? mStore->KeyRightTangentInfo(index) : KeyTangentRecord();
}

bool FbxAnimCurveKFCurve::IsKeyLeftWeighted(int32_t index) const {
    return HasKey(index) && mStore->KeyIsLeftWeighted(index);
}

bool FbxAnimCurveKFCurve::IsKeyRightWeighted(int32_t index) const {
    return HasKey(index) && mStore->KeyIsRightWeighted(index);
}

float FbxAnimCurveKFCurve::KeyLeftWeight(int32_t index) const {
    return HasKey(index) ? mStore->KeyLeftWeight(index) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyRightWeight(int32_t index) const {
    return HasKey(index) ? mStore->KeyRightWeight(index) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyLeftVelocity(int32_t index) const {
    return HasKey(index) ? mStore->KeyLeftVelocity(index) : 0.0f;
}

float FbxAnimCurveKFCurve::KeyRightVelocity(int32_t index) const {
    return HasKey(index) ? mStore->KeyRightVelocity(index) : 0.0f;
}

// --- Adding, removing and scaling keys ---

int32_t FbxAnimCurveKFCurve::AddKey(FbxTimeValue time, const FbxAnimCurveKeyImplementation& key,
                                    int32_t* last) {
    if (!mStore) return 0;
    KFCurveKeyDescription description = key.Description();
    // The time argument wins over the time stored in the key, so one key can serve as a template
    // for several times.
    description.time = time.Ticks();
    return mStore->PutKeyAtTime(time, description, last);
}

int32_t FbxAnimCurveKFCurve::AddCurveKey(FbxTimeValue time, const FbxAnimCurveKey* key, int32_t* last) {
    const auto* record =
        key ? dynamic_cast<const FbxAnimCurveKeyImplementation*>(key->GetImplementation()) : nullptr;
    // -1 marks a null key or one with another implementation; a missing store gives AddKey's 0
    // instead.
    if (!record) return -1;
    return AddKey(time, *record, last);
}

// The new key has value 0 whatever the curve yields at that time. InsertKey is the call for adding
// a key while keeping the curve's shape.
int32_t FbxAnimCurveKFCurve::AddKeyAtTime(FbxTimeValue time, int32_t* last) {
    FbxAnimCurveKeyImplementation record;
    record.Set(time, 0.0f);
    return AddKey(time, record, last);
}

int32_t FbxAnimCurveKFCurve::InsertKey(FbxTimeValue time, int32_t* last) {
    return mStore ? mStore->InsertKeyKeepingShape(time, last) : 0;
}

bool FbxAnimCurveKFCurve::RemoveKey(int32_t index) {
    return mStore && mStore->RemoveKey(index);
}

bool FbxAnimCurveKFCurve::RemoveKeyRange(int32_t first, int32_t last) {
    return mStore && mStore->CountKeys() > 0 && mStore->RemoveKeyRange(first, last);
}

bool FbxAnimCurveKFCurve::ScaleAllValues(float factor) {
    if (!mStore) return false;
    mStore->ScaleValues(factor);
    return true;
}

bool FbxAnimCurveKFCurve::ScaleAllValuesAndTangents(float factor) {
    if (!mStore) return false;
    mStore->ScaleValuesAndTangents(factor);
    return true;
}

// --- Setting tangents ---

void FbxAnimCurveKFCurve::SetKeyLeftDerivative(int32_t index, float derivative) {
    // The index may equal the key count here, whereas the right side needs an existing key: with 3
    // keys, 3 is passed on and 4 is ignored.
    if (mStore && index >= 0 && index <= mStore->CountKeys()) mStore->SetKeyLeftDerivative(index, derivative);
}

void FbxAnimCurveKFCurve::SetKeyRightDerivative(int32_t index, float derivative) {
    if (HasKey(index)) mStore->SetKeyRightDerivative(index, derivative);
}

void FbxAnimCurveKFCurve::SetKeyLeftTangentRecord(int32_t index, const KeyTangentRecord& record, bool force) {
    // The index goes to the store unchecked, unlike in the right-hand counterpart below.
    if (mStore) mStore->SetKeyLeftTangentInfo(index, record, force);
}

void FbxAnimCurveKFCurve::SetKeyRightTangentRecord(int32_t index, const KeyTangentRecord& record,
                                                   bool force) {
    if (HasKey(index)) mStore->SetKeyRightTangentInfo(index, record, force);
}

void FbxAnimCurveKFCurve::SetKeyLeftWeight(int32_t index, float weight, bool adjustTangent) {
    if (HasKey(index)) mStore->SetKeyLeftWeight(index, weight, adjustTangent);
}

void FbxAnimCurveKFCurve::SetKeyRightWeight(int32_t index, float weight, bool adjustTangent) {
    if (HasKey(index)) mStore->SetKeyRightWeight(index, weight, adjustTangent);
}

// --- File fields ---

bool FbxAnimCurveKFCurve::StoreToFile(FbxFieldFile& file, bool legacy) {
    if (!mStore) return false;
    // Brings the store up to date first, since it is the store's extrapolation that gets written,
    // not the object's fields.
    PushExtrapolation();
    return mStore->Store(file, false, true, legacy ? 4007 : 4009);
}

// The one place where extrapolation flows from the store up to the fields. It happens even if the
// read reports failure, so both sides agree afterwards.
bool FbxAnimCurveKFCurve::RetrieveFromFile(FbxFieldFile& file) {
    if (!mStore) return false;
    const bool read = mStore->Retrieve(file, false, false);
    // Copied out of the store first: each setter pushes all four back.
    const int32_t preMode = mStore->PreExtrapolation();
    const int32_t preCount = mStore->PreExtrapolationCount();
    const int32_t postMode = mStore->PostExtrapolation();
    const int32_t postCount = mStore->PostExtrapolationCount();
    // Suppose the file gave a post mode of 3 while the field still holds 1. This first call pushes
    // that 1 into the store, and the saved postMode puts the 3 back two calls later.
    SetPreExtrapolation(preMode);
    SetPreExtrapolationCount(preCount);
    SetPostExtrapolation(postMode);
    SetPostExtrapolationCount(postCount);
    return read;
}

// --- The driven property ---

float FbxAnimCurveKFCurve::ChannelValue(int32_t destinationIndex) const {
    const FbxPropertyRef channel = RootProperty().GetDestinationPropertyAt(destinationIndex);
    if (channel.IsValid()) {
        float value = 0.0f;
        channel.GetValueTyped(&value, FbxValueType::Float);
        return value;
    }
    return mStore ? mStore->StaticValue() : 0.0f;
}

// Chooses its target the same way as ChannelValue, so a value set with some index is read back
// from the same place. False without a store means there was nowhere to put it.
bool FbxAnimCurveKFCurve::SetChannelValue(float value, int32_t destinationIndex) {
    const FbxPropertyRef channel = RootProperty().GetDestinationPropertyAt(destinationIndex);
    if (channel.IsValid()) return channel.SetValueTyped(&value, FbxValueType::Float, true);
    if (!mStore) return false;
    mStore->SetStaticValue(value);
    return true;
}

}  // namespace vuvuvu
