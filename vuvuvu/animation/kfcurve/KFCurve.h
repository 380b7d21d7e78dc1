#pragma once
// The keyed curve store behind every animation curve: keys (time, float value,
// shared attribute) in increasing time order, kept in blocks of 42 records behind
// a table of block pointers; a static value for a curve without keys; pre- and
// post-extrapolation; and one change channel whose notifications nest inside
// BeginKeyEdit / EndKeyEdit. Attributes are shared by reference count and copied
// before a write. Blocks and attributes come from two process-wide pools.
//
// A curve is used by one thread at a time; the pools are unsynchronised and are
// set up and released only while object managers are created and destroyed.

#include <atomic>
#include <cassert>
#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxFieldFile;
struct KFCurveRangeMode;

class KFCurve {
public:
    static constexpr int32_t kKeysPerBlock = 42;
    static constexpr uint64_t kKeyBlockBytes = 1024;
    // The table grows by 32 block pointers (1344 keys) at a time.
    static constexpr int32_t kKeysPerTableStep = 32 * kKeysPerBlock;
    // The most keys a curve can hold: the table size of more does not fit the
    // 32-bit arithmetic of key indexes.
    static constexpr int32_t kMaxKeys = 2147482304;
    static constexpr int64_t kNoTime = INT64_MAX;

    // The two process-wide pools (key blocks, key attributes with the default
    // attribute). Made by the first object manager and released by the last; a
    // curve used before that makes them on first use. Init does nothing while they
    // exist, Release nothing when they do not.
    static void InitKeyPools();
    static void ReleaseKeyPools();

    static FbxOwned<KFCurve> Create();
    KFCurve() = default;
    // Removes every key, then tells the callbacks that the curve goes (0x200, -1).
    virtual ~KFCurve();
    KFCurve(const KFCurve&) = delete;
    KFCurve& operator=(const KFCurve&) = delete;

    // --- Whole curve ---
    void RemoveAllKeys();
    // Copies keys (sharing their attributes) when withKeys is set, and the static
    // value, colour, tag, pending pair and extrapolation. A curve copied onto
    // itself keeps its keys as they are.
    void CopyFrom(const KFCurve& source, bool withKeys);
    // The whole time line copies everything; any other range only the static
    // value, tag, pending pair and change stamp.
    FbxOwned<KFCurve> CloneForRange(FbxTimeValue start, FbxTimeValue stop) const;

    float StaticValue() const { return mStaticValue; }
    void SetStaticValue(float value);
    const float* Color() const { return mColor; }
    // Null is ignored.
    void SetColor(const float* rgb);
    int32_t Tag() const { return mTag; }
    void SetTag(int32_t tag) { mTag = tag; }

    int32_t PreExtrapolation() const { return mPreMode; }
    int32_t PreExtrapolationCount() const { return mPreCount; }
    int32_t PostExtrapolation() const { return mPostMode; }
    int32_t PostExtrapolationCount() const { return mPostCount; }
    // Files may carry any mode; one outside 1..5 extrapolates as "none".
    void SetPreExtrapolation(int32_t mode, int32_t count);
    void SetPostExtrapolation(int32_t mode, int32_t count);

    // --- Key access ---
    int32_t CountKeys() const { return mKeyCount; }
    // Key n's record while n lies in an allocated block, else the shared read-only
    // default record (time 0, value 0, no attribute).
    const KFCurveKeyRecord& KeyRecordAt(int32_t n) const {
        const KFCurveKeyRecord* record = RecordSlot(n);
        return record ? *record : DefaultKeyRecord();
    }
    static const KFCurveKeyRecord& DefaultKeyRecord();
    // Fills slot n's time and value in place after ReserveKeys, the key count
    // left as it is; false, writing nothing, for a slot outside the allocated
    // blocks. A change like any other: the change stamp moves.
    bool FillKey(int32_t n, FbxTimeValue time, float value);
    // Raises the key count to n (keys filled in place); false for a lower count or
    // one whose last record lies outside the allocated blocks.
    bool RaiseKeyCount(int32_t n);

    FbxTimeValue GetKeyTime(int32_t n) const { return FbxTimeValue(KeyRecordAt(n).time); }
    float GetKeyValue(int32_t n) const { return KeyRecordAt(n).value; }
    // The attribute of key n, or the default attribute's contents for a key
    // without one (and for any index outside the curve).
    const KFCurveKeyAttribute& KeyAttributeOrDefault(int32_t n) const {
        const KFCurveKeyRecord* record = n < mKeyCount ? RecordSlot(n) : nullptr;
        return record && record->attribute ? *record->attribute : DefaultAttributeContents();
    }
    static const KFCurveKeyAttribute& DefaultAttributeContents();

    uint32_t KeyInterpolationBits(int32_t n) const {
        return KeyAttributeOrDefault(n).flags & eKFInterpolationMask;
    }
    uint32_t KeyTangentModeBits(int32_t n, bool all) const {
        return KeyAttributeOrDefault(n).flags & (all ? eKFTangentFieldMask : eKFTangentModeMask);
    }
    uint32_t KeyWeightedBits(int32_t n) const { return KeyAttributeOrDefault(n).flags & eKFWeightedMask; }
    uint32_t KeyVelocityBits(int32_t n) const { return KeyAttributeOrDefault(n).flags & eKFVelocityMask; }
    // Data values 0 to 5: data0, data1, then weights and velocities / 9999. 0
    // for another index.
    float KeyDataValue(int32_t n, int32_t i) const;
    // Raw words 0 to 3 as float32: data0, data1, the weight word, the velocity
    // word (a TCB key's bias is word 2). 0 for another index.
    float KeyDataWord(int32_t n, int32_t i) const;
    KFCurveKeyDescription GetKeyDescription(int32_t n) const;

    // Fractional key index of a time: -1 without keys, -0.5 before the first key,
    // count - 0.5 after the last, n exactly on key n, linear in time between keys.
    // The search starts at the hint (the curve's own when null) and leaves it
    // where it ended: increasing times cost one step per key passed, a time far
    // from the hint a bisection.
    double FractionalKeyIndex(FbxTimeValue time, int32_t* hint = nullptr) const;

    // --- Attribute sharing ---
    // Gives key n the contents; an index at or past the count adds keys up to n
    // (the ones between get the default attribute). False, changing nothing, for a
    // slot outside the reserved room.
    bool KeySetAttribute(int32_t n, const KFCurveKeyAttributeContents& contents);
    void ShareIdenticalAttributes(int32_t from, int32_t to);

    // --- Storage ---
    // Room for n keys (records of 0 .. n-1 in allocated blocks); release drops all
    // keys first. False, changing nothing, for more than kMaxKeys.
    bool ReserveKeys(int32_t n, bool release);
    bool GrowKeyStorage(int32_t n, bool release);
    // The bytes GrowKeyStorage(n, ...) allocates: new blocks and a larger table.
    uint64_t KeyStorageGrowthBytes(int32_t n) const;
    int32_t LastBlock() const { return mLastBlock; }
    // ceil(n / 1344) * 256: the table bytes for n keys; 0 above kMaxKeys.
    static uint64_t BlockTableBytes(int64_t n);
    // Exactly one key block's size comes from the block pool, anything else from
    // zeroed heap memory; either way the memory is zeroed.
    static void* AllocKeyMemory(uint64_t bytes);
    static void FreeKeyMemory(void* block, uint64_t bytes);

    // --- Change notification ---
    void NotifyKeyChange(uint32_t flags, int32_t index);
    void BeginKeyEdit();
    // An end without a begin is ignored.
    void EndKeyEdit();
    void SetNotifyImmediately(bool on);
    void ResetChangeRecord();
    // Wraps around rather than overflowing.
    void BumpChangeStamp() {
        mChangeStamp = static_cast<int32_t>(static_cast<uint32_t>(mChangeStamp) + 1u);
        sEditCount.fetch_add(1, std::memory_order_relaxed);
    }
    // Moves on every change of any curve's keys, static value or extrapolation,
    // batched or not: what evaluators compare to know their results still hold.
    static uint64_t EditCount() { return sEditCount.load(std::memory_order_relaxed); }
    // Moves the count for a change outside any store that alters what curves
    // evaluate to: a store replaced or destroyed, another interpolation mode.
    static void CountEdit() { sEditCount.fetch_add(1, std::memory_order_relaxed); }
    // Callbacks are called in the order they were added.
    void AddChangeCallback(KFCurveChangeCallback callback, void* userData);
    // Removes the first entry with this callback and user data; false when none.
    bool RemoveChangeCallback(KFCurveChangeCallback callback, void* userData);

    // --- Key editing (KFCurveEditing.cpp) ---
    // Each answers by doing nothing for an index outside the keys, a key of the
    // wrong kind or an unchanged value; a change is notified with the key index.
    // Data values 0 to 5 as KeyDataValue reads them: weights clamped, velocities
    // saturated.
    void SetKeyDataValue(int32_t n, int32_t i, float value);
    // Raw words 0 to 3 as KeyDataWord reads them, compared bit for bit.
    void SetKeyDataWord(int32_t n, int32_t i, float value);
    void SetKeyTangentModeBits(int32_t n, uint32_t mode);
    void SetKeyWeightedBits(int32_t n, uint32_t bits, uint32_t mask);
    void SetKeyVelocityBits(int32_t n, uint32_t bits, uint32_t mask);
    // A cubic TCB key; at the count it appends (room reserved by the caller).
    void SetKeyTCB(int32_t n, FbxTimeValue time, float value, float tension, float continuity, float bias);
    // No order test: the caller keeps the times increasing.
    void SetKeyTimeRaw(int32_t n, FbxTimeValue time);
    void SetKeyValueRaw(int32_t n, float value);
    // Weight data i (2 right, 3 next-left) stored so that slope times weight
    // survives the rounding of small weights.
    static void EncodeKeyWeight(int32_t i, float value, KFCurveKeyAttribute& attribute);

    // A key's right side lives in its own attribute, its left side in the
    // attribute of the key before it.
    void SetKeyRightWeight(int32_t n, float weight, bool adjustSlope);
    void SetKeyLeftWeight(int32_t n, float weight, bool adjustSlope);
    void SetKeyRightWeightedFlag(int32_t n, bool on);
    void SetKeyLeftWeightedFlag(int32_t n, bool on);
    void SetKeyRightVelocity(int32_t n, float velocity);
    void SetKeyLeftVelocity(int32_t n, float velocity);
    void SetKeyRightVelocityFlag(int32_t n, bool on);
    void SetKeyLeftVelocityFlag(int32_t n, bool on);
    void SetKeyRightDerivative(int32_t n, float derivative);
    void SetKeyRightAuto(int32_t n, float autoValue);
    // n may be the count: the left side after the last key.
    void SetKeyLeftDerivative(int32_t n, float derivative);
    void SetKeyLeftAuto(int32_t n, float autoValue);
    void SetKeyRightTangentInfo(int32_t n, const KeyTangentRecord& record, bool asDerivative);
    void SetKeyLeftTangentInfo(int32_t n, const KeyTangentRecord& record, bool asDerivative);
    void ScaleValues(float factor);
    // Slopes scale with the values; auto values, tensions and weights do not.
    void ScaleValuesAndTangents(float factor);

    // --- Key insertion and removal (KFCurveInsertion.cpp) ---
    // The index of the key at that time (an existing key there is replaced); -1
    // when the curve cannot grow.
    int32_t PutKeyAtTime(FbxTimeValue time, const KFCurveKeyDescription& description,
                         int32_t* hint = nullptr);
    // A cubic auto key holding the curve's value at that time.
    int32_t AddKeyKeepingValue(FbxTimeValue time, int32_t* hint = nullptr);
    // Shares the source key's attribute; -1 for a source index outside its keys.
    int32_t PutKeyFromCurve(FbxTimeValue time, const KFCurve& source, int32_t sourceIndex,
                            int32_t* hint = nullptr);
    // A default-attribute key at or after the last key's time, without moves or
    // notifications; -1 for an earlier time.
    int32_t AppendKey(FbxTimeValue time, float value);
    // Overwrites key n, or appends at n = count; false when the time would leave
    // the keys out of order or n lies outside 0 .. count.
    bool SetKeyAt(int32_t n, const KFCurveKeyDescription& description);
    bool SetKeyFromCurve(int32_t n, const KFCurve& source, int32_t sourceIndex);
    // The next key keeps its left side; the last key's value stays as the
    // static value.
    bool RemoveKey(int32_t n);
    // first and last are clamped to the keys; false only without keys.
    bool RemoveKeyRange(int32_t first, int32_t last);
    // The keys strictly between the two times.
    bool RemoveKeysInTimeRange(FbxTimeValue start, FbxTimeValue stop);

    // --- Pending value and shape-keeping edits (KFCurveShapeKeeping.cpp) ---
    void SetPendingValue(FbxTimeValue time, float value);
    void ClearPendingValue();
    bool HasPendingValue() const { return mPendingTime != kNoTime; }
    // Keys the pending value with this interpolation and tangent mode; the keys
    // around it keep their sides. False when nothing is pending.
    bool KeyPendingValue(int32_t* hint, uint32_t interpolation, uint32_t tangentMode);
    // A key at that time holding the curve's value and slope there, so that the
    // curve keeps its shape; the index of the key at that time.
    int32_t InsertKeyKeepingShape(FbxTimeValue time, int32_t* hint = nullptr);
    // Replaces this curve's keys between start + offset and stop + offset (bounds
    // included) by the source's keys between start and stop, shifted by offset.
    // A start of INT64_MIN + 1 or a stop of INT64_MAX is open (from the source's
    // first or to its last key). Unless exact, the bounds snap to the source keys
    // inside them. The slopes just outside the range are kept at the joins.
    // Without source keys in range and with boundaryKeys, the range becomes flat
    // at the source's static value, keyed at both bounds.
    void ReplaceRangeFromCurve(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop, bool exact,
                               bool boundaryKeys, FbxTimeValue offset);
    // Copied values become valueOffset + v (valueOffset - v mirrored, with user
    // slopes negated); keys after the range take afterOffset the same way.
    void ReplaceRangeFromCurveWithOffset(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                         float valueOffset, float afterOffset, bool mirror, bool mirrorAfter,
                                         bool exact, bool boundaryKeys, FbxTimeValue offset);
    // Copied values are scaled by a factor ramping from startFactor at start to
    // stopFactor at stop; slopes are not scaled.
    void ReplaceRangeFromCurveScaled(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop,
                                     float startFactor, float stopFactor, bool exact, bool boundaryKeys,
                                     FbxTimeValue offset);

    // --- Curve file fields (KFCurveFileFields.cpp) ---
    // Key format versions: below 4007 the key list, from 4007 the key arrays;
    // from 4008 text files carry attribute data as the floats' bit patterns, from
    // 4009 relative repetition is written as such.
    static constexpr int32_t kKeyArraysVersion = 4007;
    static constexpr int32_t kKeyDataBitsVersion = 4008;
    static constexpr int32_t kLatestKeyVersion = 4009;
    // The field file is positioned inside the curve's record. Damaged content is
    // reported in the file's status as code 1, "Corrupted animation data.", and
    // reading still succeeds with what was sound; the file counts it as damage, so
    // the document read ends with code 7 (FbxFieldReadProtocol). False (nothing changed) for a
    // record without "Default".
    bool Retrieve(FbxFieldFile& file, bool defaultOnly, bool withColor);
    // This curve read afresh, or null (the curve untouched) without "Default".
    static KFCurve* RetrieveInto(FbxFieldFile& file, KFCurve* curve, bool defaultOnly, bool withColor);
    // A new curve, or null without "Default".
    static FbxOwned<KFCurve> RetrieveNew(FbxFieldFile& file, bool defaultOnly, bool withColor);
    // The body of the reads above, after "Default" was found.
    bool RetrieveKeys(FbxFieldFile& file, bool defaultOnly, bool withColor);
    // True when some key may have to go (no attribute, or earlier than the key
    // before it). Runs equal to the run before them (or to the default
    // attribute) share that attribute, as ShareIdenticalAttributes would.
    bool RetrieveKeyArrays(FbxFieldFile& file, int32_t keyVersion);
    void RetrieveExtrapolation(FbxFieldFile& file);
    // Key versions below 4007 are written as the key list of 4004, or of 4005
    // for any other of them.
    bool Store(FbxFieldFile& file, bool defaultOnly, bool withColor, int32_t keyVersion) const;
    void StoreKeyArrays(FbxFieldFile& file, int32_t keyVersion) const;

    // --- Key lists (KFCurveKeyLists.cpp) ---
    static constexpr int32_t kKeyListTangentModelVersion = 4000;
    static constexpr int32_t kKeyListWriteVersion = 4005;
    // "KeyCount" and "Key" read as keys; invalid keys are marked in `invalid`
    // (one byte per key, as long as the last marked key) for the caller to
    // remove. False when nothing may follow the list (no keys, or a count that
    // cannot be, reported as corrupted). A list holding fewer keys than its count
    // says is reported as corrupted and keeps the keys it holds.
    bool RetrieveKeyList(FbxFieldFile& file, int32_t keyVersion, FbxDynArray<uint8_t>& invalid);
    // Tangents of lists older than 4000 in today's terms: four passes over the keys.
    void UpgradeLegacyTangents();
    // keyVersion 4004 or 4005.
    void StoreKeyList(FbxFieldFile& file, int32_t keyVersion) const;

    // --- Resampling and splicing (KFCurveResampling.cpp) ---
    // bit is 0 or eKFConstantNext; a change is notified with the key index.
    void SetKeyConstantNextBit(int32_t n, uint32_t bit);
    // A key turning cubic starts from weights of 1/3 and no velocities.
    void SetKeyInterpolationBits(int32_t n, uint32_t interpolation);
    // Key n (or a new key at n = count, room reserved) gets this time, value and
    // a new attribute built as KFCurveKeyDescription::Set builds one from the
    // key's present flags. False for a slot outside the reserved room.
    bool SetKeyFull(int32_t n, FbxTimeValue time, float value, uint32_t interpolation, uint32_t tangentMode,
                    float data0, float data1, uint32_t weightedMode, float weight0, float weight1,
                    float velocity0, float velocity1);
    // The destination's keys become the source's values at start + k * period up
    // to stop (and at stop itself with addEndKey when the span is no whole number
    // of periods), all of this interpolation and tangent mode. Nothing happens
    // for an empty span, a period below 1 tick or more samples than a curve
    // holds. The source may be the destination.
    static void ResampleInto(const KFCurve& source, KFCurve& destination, FbxTimeValue start,
                             FbxTimeValue stop, FbxTimeValue period, uint32_t interpolation,
                             uint32_t tangentMode, bool addEndKey);
    // The same samples, each of the kind of the source key at or before it; user
    // tangents take the source's slopes there.
    static void ResampleKeepingTangentsInto(const KFCurve& source, KFCurve& destination, FbxTimeValue start,
                                            FbxTimeValue stop, FbxTimeValue period, bool addEndKey);
    // The base's keys with the insert's keys in place of those of the base within
    // the insert's span; user slopes at the joins follow the base. The
    // destination may be either source.
    static void SpliceInto(const KFCurve& base, const KFCurve& insert, KFCurve& destination);

    // --- Layer merging (KFCurveLayerBlending.cpp) ---
    // Key n of the curve becomes user broken with the reference's slopes over one
    // step on each side when either of its own slopes differs from those by more
    // than the threshold (the first key has no left side, the last no right).
    // Nothing for a missing curve or reference, a step below 1 tick or an index
    // outside the keys.
    static void BreakKeyTangentAgainst(int32_t n, KFCurve* curve, const KFCurve* reference, FbxTimeValue step,
                                       float threshold);

    // --- Evaluation ---
    float ValueAtTime(FbxTimeValue time, int32_t* hint = nullptr) const;
    // The Bezier control values of the segment from key i to key i + 1.
    struct SegmentControls {
        int64_t fromTime, toTime;
        double seconds;
        float p0, p1, p2, p3;
        float span;  // seconds, single precision
        float w0, w1;
        bool weighted;
    };
    // What evaluation reads between key i and key i + 1, for a caller that
    // samples the curve at many times from a copy of its own: its times, the
    // keys' values and, for a cubic segment, the control values.
    struct SegmentCopy {
        SegmentControls controls;
        int32_t key;
        uint32_t flags;  // key i's interpolation bits and eKFConstantNext
    };
    // Segments first to first + count - 1 into out. False, with out undefined,
    // for a range outside the segments or where a key of the range shares its
    // time with another: there the value at that time depends on the search.
    bool CopySegments(int32_t first, int32_t count, SegmentCopy* out) const;
    // ValueAtTime's bits for a time from the segment's start to its end, by
    // the same steps.
    static float ValueInSegment(const SegmentCopy& segment, int64_t t);
    // The pending value for a repeated time, else ValueAtTime kept as the pending pair.
    float EvaluateCached(FbxTimeValue time, int32_t* hint = nullptr);
    double ExtrapolatedKeyIndex(FbxTimeValue time, int32_t* hint = nullptr) const;
    float ValueAtFractionalIndex(double index) const;
    float KeyLeftDerivative(int32_t n) const;
    float KeyRightDerivative(int32_t n) const;
    float LeftDerivativeAtTime(FbxTimeValue time, int32_t* hint = nullptr) const;
    float RightDerivativeAtTime(FbxTimeValue time, int32_t* hint = nullptr) const;
    float KeyLeftControlValue(int32_t n) const;
    float KeyRightControlValue(int32_t n) const;
    float KeyLeftWeight(int32_t n) const;
    float KeyRightWeight(int32_t n) const;
    float KeyLeftVelocity(int32_t n) const;
    float KeyRightVelocity(int32_t n) const;
    bool KeyIsLeftWeighted(int32_t n) const;
    bool KeyIsRightWeighted(int32_t n) const;
    bool KeyHasLeftVelocity(int32_t n) const;
    bool KeyHasRightVelocity(int32_t n) const;
    float KeyLeftAuto(int32_t n, bool clampTest) const;
    float KeyRightAuto(int32_t n, bool clampTest) const;
    KeyTangentRecord KeyLeftTangentInfo(int32_t n) const;
    KeyTangentRecord KeyRightTangentInfo(int32_t n) const;
    struct FlatSides {
        bool left = false;
        bool right = false;
    };
    FlatSides KeyClampFlatSides(int32_t n) const;
    bool KeyIsFlatAuto(int32_t n) const;

    using SecantResidual = float (*)(float s, float target, float w0, float w1);
    // Secant search in single precision from starts a and b: at most 15 steps,
    // ending at a step below 1e-6, a zero residual or a residual that repeats.
    static float SolveSecant(SecantResidual residual, float a, float b, float target, float w0, float w1);
    // The segment's time Bezier (0, w0, 1 - w1, 1) at parameter 1 - s, minus target.
    static float WeightedTimeResidual(float s, float target, float w0, float w1);

    // --- Auto tangents ---
    // The secants around key n (value difference over time in seconds, in single
    // precision, 0 over a zero duration); the first key's left is its right and
    // the last key's right its left; 0 and 0 for a single key or an index outside.
    struct Secants {
        double left = 0.0;
        double right = 0.0;
    };
    Secants KeySecantSlopes(int32_t n) const;
    float KeyLeftDerivativeFromAuto(int32_t n, double autoValue) const;
    float KeyRightDerivativeFromAuto(int32_t n, double autoValue) const;
    double KeyLeftAutoFromDerivative(int32_t n, double derivative) const;
    double KeyRightAutoFromDerivative(int32_t n, double derivative) const;
    struct AutoValues {
        double left = 0.0;
        double right = 0.0;
    };
    AutoValues KeyAutoValuesFromDerivatives(int32_t n, double leftDerivative, double rightDerivative) const;
    // The monotone clamped derivative that serves both sides of key n.
    float KeyClampedProgressiveDerivative(int32_t n) const;
    struct TcbParameters {
        double tension = 0.0;
        double continuity = 0.0;
        double bias = 0.0;
    };
    // The tension, continuity and bias that give key n these derivatives; the
    // given tension is used unless the derivatives decide it.
    TcbParameters KeyTcbFromDerivatives(int32_t n, double leftDerivative, double rightDerivative,
                                        double tension) const;

private:
    // The record of slot n, null outside the allocated blocks, so nothing ever
    // writes the shared default. Handing a record out counts as a change (the
    // change stamp moves), so it is written at once: a pointer kept and written
    // later would leave every evaluator's cache stale.
    KFCurveKeyRecord* KeyRecordForWrite(int32_t n);
    // Key n ends with an attribute of its own (a copy of a shared one, a zeroed one
    // when it had none). Null for an index outside the keys. Like a record handed
    // out for writing, this moves the change stamp, so the attribute is written at
    // once, by the curve's own edits and those of the curve object it backs.
    KFCurveKeyAttribute* KeyDetachAttribute(int32_t n);
    KFCurveKeyAttribute* KeyGetWritableAttribute(int32_t n);
    // The library's one door to the two above (internal/KFCurveAttributeWrites.h),
    // defined with the curve.
    friend class KFCurveAttributeWrites;
    // The read-outs of the search hint, key capacity, change stamp and record,
    // options, edit depth and pending value (internal/KFCurveStateReads.h).
    friend class KFCurveStateReads;

    // Among keys from ..< to, the first whose time reaches t (with reached) or
    // passes it; to when none does.
    int32_t FirstKeyPassing(int64_t t, bool reached, int32_t from, int32_t to) const;
    // Key n's time, for n within the keys: the searches' inner step, unchecked.
    int64_t KeyTimeWithin(int32_t n) const {
        assert(n >= 0 && n < mKeyCount);
        return mBlockTable[n / kKeysPerBlock][n % kKeysPerBlock].time;
    }
    KFCurveKeyRecord* RecordSlot(int32_t n) const {
        if (n < 0 || !mBlockTable) return nullptr;
        const int32_t block = n / kKeysPerBlock;
        if (block > mLastBlock || !mBlockTable[block]) return nullptr;
        return mBlockTable[block] + n % kKeysPerBlock;
    }
    void DeliverChangeRecord();
    static bool SameAttributeContents(const KFCurveKeyAttribute& a, const KFCurveKeyAttributeContents& b);
    // f(index, record) for the keys from .. to - 1 (all keys by default), walked
    // block by block.
    template <typename F>
    void ForEachKeyRecord(F f, int32_t from = 0, int32_t to = -1) {
        if (to < 0) to = mKeyCount;
        int32_t i = from;
        while (i < to) {
            KFCurveKeyRecord* records = mBlockTable[i / kKeysPerBlock];
            const int32_t slot = i % kKeysPerBlock;
            const int32_t end = to - i < kKeysPerBlock - slot ? i + (to - i) : i + (kKeysPerBlock - slot);
            for (int32_t s = slot; i < end; ++i, ++s) f(i, records[s]);
        }
    }
    // Index of the first key whose time is not before (strict: after) the time.
    int32_t LowerKeyBound(int64_t ticks, bool strict) const;
    // Opens an empty record at n (the count not yet raised; room reserved).
    void OpenKeySlot(int32_t n);
    // Moves the records from..count-1 down to `to`.
    void CloseKeyGap(int32_t to, int32_t from);
    // Removes the keys whose byte is set (one per key) in one compacting pass;
    // the key after each removed run keeps its left side, and a curve left
    // without keys keeps the last removed key 0's value as its static value.
    void RemoveFlaggedKeys(const uint8_t* flagged);
    void ReplaceRange(const KFCurve& source, FbxTimeValue start, FbxTimeValue stop, bool exact,
                      bool boundaryKeys, FbxTimeValue offset, const KFCurveRangeMode& mode);
    // Changes key n's flags in place (detaching a shared attribute first).
    void ChangeKeyFlags(int32_t n, uint32_t bits, uint32_t mask);
    void ReleaseAttribute(KFCurveKeyAttribute* attribute);
    void SetExtrapolationField(int32_t& mode, int32_t& count, int32_t newMode, int32_t newCount);
    double Secant(int32_t a, int32_t b) const;
    static float SegmentValue(const SegmentControls& controls, double u);
    const SegmentControls& CubicSegmentControls(int32_t i) const;
    float CubicSegmentValue(int32_t i, double u) const;
    float CubicSegmentSlope(int32_t i, double u) const;
    float AutoLeftDerivative(int32_t n, uint32_t autoFlags, float autoValue) const;
    float TcbLeftDerivative(int32_t n, const KFCurveKeyAttribute& tcb) const;

    float mColor[3] = {1.0f, 1.0f, 1.0f};
    float mStaticValue = 0.0f;
    int32_t mChangeStamp = 0;
    // 0x1: deliver notifications at once (off while an edit is open); 0x2: share
    // equal neighbouring attributes when an edit ends.
    uint32_t mOptions = 3;
    int32_t mSharingThreshold = 16;
    int32_t mEditDepth = 0;
    // The table and its blocks come from AllocKeyMemory and go back through
    // FreeKeyMemory with their sizes, which only the curve knows.
    KFCurveKeyRecord** mBlockTable = nullptr;
    int32_t mKeyCount = 0;
    int32_t mKeyCapacity = 0;
    int32_t mLastBlock = -1;
    int32_t mPreMode = 1;
    int32_t mPreCount = 0;
    int32_t mPostMode = 1;
    int32_t mPostCount = 0;
    int32_t mTag = 0;
    mutable int32_t mSearchHint = 0;
    int64_t mPendingTime = kNoTime;
    float mPendingValue = 0.0f;
    KFCurveChangeRecord mChangeRecord;
    // The control values of the segment sampled last, valid while the change stamp
    // they were made at holds: sampling at increasing times computes the tangents
    // of a segment once, not once per sample.
    mutable SegmentControls mSegment = {};
    mutable int32_t mSegmentKey = -1;
    mutable int32_t mSegmentStamp = 0;
    // The secant made last: an auto key's two sides, and the next segment's
    // start, ask for the same one in turn.
    mutable int32_t mSecantFrom = -1;
    mutable int32_t mSecantTo = -1;
    mutable int32_t mSecantStamp = 0;
    mutable double mSecant = 0.0;
    static std::atomic<uint64_t> sEditCount;
    // A callback and its data are one item, so an append that runs out of memory
    // adds neither.
    struct ChangeListener {
        KFCurveChangeCallback callback;
        void* userData;
    };
    FbxDynArray<ChangeListener> mListeners;
};

}  // namespace vuvuvu
