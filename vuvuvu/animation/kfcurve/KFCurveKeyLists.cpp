// The key list of FBX 5 and 6 files ("KeyVer" below 4007): "KeyCount", then one
// "Key" field whose values are the keys one after another (time, value,
// interpolation letter and what that letter announces). Reading follows every
// version's rules and brings the tangents of lists older than 4000 to the
// current model; writing produces versions 4004 and 4005.

#include <bit>
#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using kfkey::Interpolation;
using kfkey::IsCubic;
using kfkey::ReportCorrupted;
using kfkey::TcbBias;

// Reads a key list value by value into key records, turns legacy tangents into slopes and writes
// lists back. RetrieveKeyList takes the values through KeyValues, fills an attribute for each key
// and then swaps it for a shared one of equal contents where it can. Reading a key may still
// change the key before it, whose data1 holds the left side of the key that follows. Nothing
// separates the keys in the list, so reader and writer must agree, for each letter and version, on
// how many values come next. UpgradeLegacyTangents works on finished keys and divides by the time
// between them, so their times must ascend.
constexpr int16_t kThirdWeight = 3333;
// Readers of these versions know the weight characters, the constant mode, the
// clamp character and the time-independent clamp.
constexpr int32_t kWeightsVersion = 4002;
// Below this version the reader also adjusts the tangents next to automatic and linear keys.
// StoreKeyList tests for exactly this version to choose the form without a clamp character.
constexpr int32_t kConstantModeVersion = 4004;
constexpr int32_t kClampVersion = 4005;
constexpr int32_t kTimeIndependentVersion = 4006;
// Lists of exactly this version carry one number after an automatic key; in older ones the left
// side of some user keys is filled in while reading.
constexpr int32_t kTangentModelVersion = 4000;

uint32_t TangentMode(uint32_t flags) {
    return flags & eKFTangentModeMask;
}

bool IsCubicTcb(uint32_t flags) {
    return IsCubic(flags) && (flags & eKFTangentTcb);
}

// Compares the whole mode field, so a mode that merely shares a bit with these two does not count.
bool IsCubicUser(uint32_t flags) {
    return IsCubic(flags) &&
           (TangentMode(flags) == eKFTangentUser || TangentMode(flags) == eKFTangentUserBreak);
}

// Automatic with or without break.
bool IsCubicAutomatic(uint32_t flags) {
    return IsCubic(flags) &&
           (TangentMode(flags) == eKFTangentAuto || TangentMode(flags) == eKFTangentAutoBreak);
}

// Leaves out the break variant, which UpgradeLegacyTangents therefore passes over unless it is the
// last key.
bool IsCubicPlainAuto(uint32_t flags) {
    return IsCubic(flags) && TangentMode(flags) == eKFTangentAuto;
}

// A key turning cubic starts from the plain weights and no velocity.
void MakeCubic(KFCurveKeyAttribute& attribute) {
    // A key that is already cubic keeps its weights and velocities. The plain weight 3333 is one
    // third of the 9999 by which WriteWeights divides.
    if (!IsCubic(attribute.flags)) {
        attribute.weight0 = attribute.weight1 = kThirdWeight;
        attribute.velocity0 = attribute.velocity1 = 0;
        attribute.flags &= ~(eKFWeightedMask | eKFVelocityMask);
    }
    attribute.flags = (attribute.flags & ~eKFInterpolationMask) | eKFInterpolationCubic;
}

void SetInterpolation(KFCurveKeyAttribute& attribute, uint32_t interpolation) {
    attribute.flags = (attribute.flags & ~eKFInterpolationMask) | interpolation;
}

// Clears the whole field first: merely adding the new mode would leave bits of the old one behind.
// Flags outside the mask survive.
void SetTangentMode(KFCurveKeyAttribute& attribute, uint32_t mode) {
    attribute.flags = (attribute.flags & ~eKFTangentModeMask) | mode;
}

// The bias has no field of its own: its 32 bits go where the two weights are kept, and the
// continuity goes where other keys keep the next key's left slope. Code that edits the previous
// key must therefore rule out TCB before it writes a weight or slope there.
void SetTcb(KFCurveKeyAttribute& attribute, float tension, float continuity, float bias) {
    SetTangentMode(attribute, eKFTangentTcb);
    attribute.data0 = tension;
    attribute.data1 = continuity;
    attribute.SetWeightWord(std::bit_cast<uint32_t>(bias));
}

double SecondsBetween(int64_t from, int64_t to) {
    return TickSpanSeconds(from, to);
}

// The values of the "Key" field with the type checks of binary files; text
// files carry no types, so every value is taken as what is asked for.
class KeyValues {
public:
    explicit KeyValues(FbxFieldFile& file) : mFile(file), mBinary(file.IsBinary()) {}

    bool AnyLeft() const { return mFile.RemainingValueCount() > 0; }
    // In a text file the answer is yes without a look at the value, so Char takes whatever comes
    // next there.
    bool NextIs(char type) const { return !mBinary || (AnyLeft() && mFile.CurrentValueType() == type); }
    bool NextIsNumber() const { return !mBinary || (NextIs('D') || NextIs('F')); }
    // The result is dropped; the read serves to move past one value.
    void Skip() { mFile.ReadCharValue(); }
    // A character, or `otherwise` (left unread) when the next value is none.
    char Char(char otherwise) { return NextIs('C') ? mFile.ReadCharValue() : otherwise; }
    float Float() { return static_cast<float>(mFile.ReadDoubleValue()); }
    int64_t Time() { return mFile.ReadTimeValue().Ticks(); }
    bool Binary() const { return mBinary; }

private:
    FbxFieldFile& mFile;
    bool mBinary;
};

// The letter decides how many numbers follow: one for 'r' or 'l', two for 'a' with the right
// weight first, none otherwise. In binary files a missing letter counts as 'n' and consumes
// nothing.
void ReadWeights(KeyValues& values, KFCurveKeyAttribute& attribute) {
    uint32_t bits = 0;
    switch (values.Char('n')) {
        case 'r':
            bits = eKFWeightedRight;
            break;
        case 'l':
            bits = eKFWeightedNextLeft;
            break;
        case 'a':
            bits = eKFWeightedMask;
            break;
        default:
            break;
    }
    attribute.flags |= bits;
    if (bits & eKFWeightedRight) attribute.weight0 = KFCurveEncodeWeight(values.Float());
    if (bits & eKFWeightedNextLeft) attribute.weight1 = KFCurveEncodeWeight(values.Float());
}

// False for a character the version does not know.
bool ReadClamp(KeyValues& values, KFCurveKeyAttribute& attribute, int32_t keyVersion) {
    // A missing character becomes '\0', which ends in the default case and makes the key bad.
    const char clamp = values.Char('\0');
    const bool timeIndependent = keyVersion >= kTimeIndependentVersion;
    switch (clamp) {
        case 'n':
            return true;
        case 'c':
            attribute.flags |= eKFTangentClamp;
            return true;
        case 'i':
            // At version 4005 neither 'i' nor 'b' is known: no flag is set and the result is
            // false.
            if (timeIndependent) attribute.flags |= eKFTangentTimeIndependent;
            return timeIndependent;
        case 'b':
            if (timeIndependent) attribute.flags |= eKFTangentClamp | eKFTangentTimeIndependent;
            return timeIndependent;
        default:
            return false;
    }
}

// Mirrors ReadWeights: the letter first, then the right weight, then the next key's left one. A
// weight of 3333 is written as 3333 / 9999, one third.
void WriteWeights(FbxFieldFile& file, const KFCurveKeyAttribute& attribute) {
    const uint32_t bits = attribute.flags & eKFWeightedMask;
    file.WriteCharValue(bits == eKFWeightedMask ? 'a' : bits == eKFWeightedRight ? 'r' : bits ? 'l' : 'n');
    if (bits & eKFWeightedRight) file.WriteDoubleValue(attribute.weight0 / 9999.0);
    if (bits & eKFWeightedNextLeft) file.WriteDoubleValue(attribute.weight1 / 9999.0);
}

}  // namespace

// Bad keys stay in the curve at their list index and are marked in `invalid`. A count of zero or
// out of range returns false. A missing "Key" field or a list that ends early is reported as
// corrupted but still returns true, with the keys read so far in place.
bool KFCurve::RetrieveKeyList(FbxFieldFile& file, int32_t keyVersion, FbxDynArray<uint8_t>& invalid) {
    const int32_t count = file.ReadIntField("KeyCount", 0);
    if (count < 0 || count > kMaxKeys) {
        ReportCorrupted(file);
        return false;
    }
    if (count == 0) return false;
    if (!file.OpenReadField("Key")) {
        ReportCorrupted(file);
        return true;
    }
    KeyValues values(file);
    // Every key takes three values at least, so a count the values cannot hold
    // reserves no more than they can; the store grows if they hold more.
    const int32_t held = file.RemainingValueCount() / 3;
    ReserveKeys(count < held ? count : held, false);
    // The field begins with a time, so the type of its first value is what marks the start of a
    // key in binary files.
    const char timeType = file.CurrentValueType();
    KFCurveKeyAttributePool& pool = KFCurveKeyAttributePool::Get();
    KFCurveKeyAttribute* const defaultAttribute = pool.DefaultAttribute();
    char previousLetter = '\0';
    bool missing = false;
    bool hasKept = false;
    int64_t keptTime = 0;
    const auto markInvalid = [&](int32_t n) {
        // The array grows no further than the last bad key and may end up shorter than the key
        // count. The entries added in between are set to 0, which means not marked.
        if (invalid.Count() < n + 1) {
            const int32_t from = invalid.Count();
            invalid.Resize(n + 1);
            for (int32_t i = from; i <= n; ++i) invalid[i] = 0;
        }
        invalid[n] = 1;
    };
    for (int32_t n = 0; n < count; ++n) {
        // Keys past the last value could only be invalid: they are not made.
        if (!values.AnyLeft()) {
            missing = true;
            break;
        }
        // Asks for at most one block's worth of keys beyond n and no more than count, so a count
        // that is too high costs no memory in advance.
        if (!RecordSlot(n) && !GrowKeyStorage(n + kKeysPerBlock < count ? n + kKeysPerBlock : count, false)) {
            missing = true;
            break;
        }
        // The key is read into an attribute of its own, so it can be edited freely until the
        // sharing step at the end of the loop.
        KFCurveKeyAttribute* working = pool.Allocate();
        *working = {0, 0.0f, 0.0f, kThirdWeight, kThirdWeight, 0, 0, 1};
        KFCurveKeyRecord* record = RecordSlot(n);
        *record = {0, working, 0.0f};
        // Counted before its values are read, because the tangent methods called below address key
        // n.
        mKeyCount = n + 1;
        BumpChangeStamp();
        const bool hasPrevious = n > 0;
        // Looks the attribute up on each call, since an edit through previous() may have given
        // that key a different one.
        const auto previousFlags = [&] { return RecordSlot(n - 1)->attribute->flags; };
        // Edits of the previous key reach it alone.
        const auto previous = [&] { return KeyGetWritableAttribute(n - 1); };
        // A shared attribute is copied only when the value changes.
        const auto setPreviousLeft = [&](float value) {
            // data1 of the previous key is the left slope of this key.
            if (RecordSlot(n - 1)->attribute->data1 != value) previous()->data1 = value;
        };
        bool bad = false;

        // Values left over from a key that was not understood are skipped up to the next time, so
        // one bad key does not spoil the rest. Text files have no types to search by.
        if (values.Binary()) {
            while (values.AnyLeft() && !values.NextIs(timeType)) values.Skip();
        }
        if (values.Binary() && !values.NextIs(timeType)) {
            record->time = kNoTime;
            bad = true;
        } else {
            record->time = values.Time();
            bad = record->time == INT64_MIN;
        }
        // A value of another type costs this key alone: one value is passed over and reading goes
        // on at the letter.
        if (values.NextIsNumber()) {
            record->value = values.Float();
        } else {
            values.Skip();
            bad = true;
        }
        const char letter = values.Char('\0');
        switch (letter) {
            case 'C':
            case 'A':
            case 'Z':
            case 'L': {
                SetInterpolation(*working, letter == 'L' ? eKFInterpolationLinear : eKFInterpolationConstant);
                if (letter != 'L' && keyVersion >= kConstantModeVersion) {
                    // Without a mode character the key stays at 's', the standard mode, and
                    // nothing is consumed.
                    if (values.Char('s') == 'n') working->flags |= eKFConstantNext;
                }
                // Linear keys come here as well as constant ones. The step concerns older lists
                // whose previous key is cubic and automatic, because this key's left side belongs
                // to that key.
                if (keyVersion < kConstantModeVersion && hasPrevious && IsCubic(previousFlags()) &&
                    (previousFlags() & eKFTangentAuto)) {
                    BumpChangeStamp();
                    SetKeyLeftAuto(n, 100.0f);
                }
                break;
            }
            case 'U': {
                MakeCubic(*working);
                // A cubic key without a tangent character counts as automatic, and the value found
                // instead stays unread.
                const char tangent = values.Char('a');
                bool weights = false;
                bool clamp = false;
                bool known = true;
                switch (tangent) {
                    case 'a':
                    case 'A':
                        SetTangentMode(*working, eKFTangentAuto);
                        // Tested for equality: neither older nor newer lists have this number, and
                        // reading it there would shift every later value.
                        if (keyVersion == kTangentModelVersion) working->data1 = values.Float();
                        clamp = keyVersion >= kClampVersion;
                        break;
                    case 'd':
                    case 'D':
                        SetTangentMode(*working, eKFTangentAuto);
                        // This form carries the next key's left side alone; data0 keeps the 0 it
                        // started with.
                        working->data1 = values.Float();
                        weights = keyVersion >= kWeightsVersion;
                        clamp = keyVersion >= kClampVersion;
                        break;
                    case 'p':
                    case 'P':
                    case 'q':
                    case 'Q':
                        SetTangentMode(*working, tangent == 'q' || tangent == 'Q' ? eKFTangentAutoBreak
                                                                                  : eKFTangentAuto);
                        working->data0 = values.Float();
                        working->data1 = values.Float();
                        weights = true;
                        clamp = keyVersion >= kClampVersion;
                        break;
                    case 's':
                    case 'S':
                    case 'b':
                    case 'B':
                        SetTangentMode(*working, tangent == 'b' || tangent == 'B' ? eKFTangentUserBreak
                                                                                  : eKFTangentUser);
                        // User tangents store the right slope and then the next key's left slope.
                        // No clamp character follows them in any version.
                        working->data0 = values.Float();
                        working->data1 = values.Float();
                        weights = keyVersion >= kWeightsVersion;
                        break;
                    case 't':
                    case 'T': {
                        // The order in which call arguments are evaluated is not fixed in C++, so
                        // the first two numbers are read into locals. The bias can be read inside
                        // the call because it is the one read left there.
                        const float tension = values.Float();
                        const float continuity = values.Float();
                        SetTcb(*working, tension, continuity, values.Float());
                        break;
                    }
                    default:
                        // Nothing more is read for this key.
                        known = false;
                        bad = true;
                        break;
                }
                if (tangent == 'a' || tangent == 'A' || tangent == 'd' || tangent == 'D') {
                    // A TCB key keeps its bias where the weights would be.
                    if (keyVersion >= kWeightsVersion && hasPrevious && !(previousFlags() & eKFTangentTcb) &&
                        ((previousFlags() & eKFWeightedNextLeft) ||
                         RecordSlot(n - 1)->attribute->weight1 != kThirdWeight)) {
                        // The weight on this key's left is weight1 of the previous key. An 'a' or
                        // 'd' key goes back to the plain weight on that side. The test above comes
                        // first so that a shared attribute is not copied for nothing.
                        KFCurveKeyAttribute* p = previous();
                        p->flags &= ~eKFWeightedNextLeft;
                        p->weight1 = kThirdWeight;
                    }
                }
                if ((tangent == 'a' || tangent == 'A') && keyVersion < kConstantModeVersion && hasPrevious) {
                    if (Interpolation(previousFlags()) == eKFInterpolationLinear) {
                        working->data0 = -100.0f;
                    } else if (IsCubic(previousFlags()) && (previousFlags() & eKFTangentUser)) {
                        setPreviousLeft(0.0f);
                    }
                }
                if ((tangent == 's' || tangent == 'S' || tangent == 'b' || tangent == 'B') &&
                    keyVersion < kTangentModelVersion && hasPrevious && IsCubicAutomatic(previousFlags())) {
                    // The left side takes the slope of the right side, which makes the key smooth:
                    // with data0 at 2, the previous key's data1 becomes 2.
                    setPreviousLeft(working->data0);
                }
                // Weights come before the clamp character in the list. At version 4005, 'd' 1.5
                // 'r' 0.5 'c' gives data1 1.5, a right weight from 0.5 and the clamp flag.
                if (known && weights) ReadWeights(values, *working);
                if (known && clamp && !ReadClamp(values, *working, keyVersion)) bad = true;
                if ((tangent == 'p' || tangent == 'P') && hasPrevious) {
                    BumpChangeStamp();
                    // The two sides cancel out when the tangent is smooth. A left of 30 with a
                    // right of -30 sums to 0 and keeps the mode, while 30 with 10 sums to 40 and
                    // makes it a break.
                    if (std::fabs(KeyLeftAuto(n, false) + KeyRightAuto(n, false)) > 0.001f) {
                        SetTangentMode(*working, eKFTangentAutoBreak);
                    }
                }
                break;
            }
            case 'B':
            case 'H':
            case 'I':
            case 'O':
            case 'R':
            case 'T': {
                MakeCubic(*working);
                // In a TCB key data1 is the continuity, so this key's left slope must not be
                // written over it.
                const bool previousTakesLeft = hasPrevious && !(previousFlags() & eKFTangentTcb);
                if (letter == 'T') {
                    const float tension = values.Float();
                    const float continuity = values.Float();
                    SetTcb(*working, tension, continuity, values.Float());
                } else {
                    // When no side character is there, the next value stays unread and the last
                    // branch takes it as the slope of both sides.
                    const char side = values.Char('\0');
                    if (side == 'A' || side == 'a') {
                        SetTangentMode(*working, eKFTangentAuto);
                    } else if (side == 'B' || side == 'b') {
                        SetTangentMode(*working, eKFTangentUserBreak);
                        // Read even when there is no previous key to take it; otherwise the right
                        // slope below would be read from the wrong value.
                        const float nextLeft = values.Float();
                        if (previousTakesLeft) setPreviousLeft(nextLeft);
                        working->data0 = values.Float();
                    } else {
                        SetTangentMode(*working, eKFTangentUser);
                        const float both = values.Float();
                        if (previousTakesLeft) setPreviousLeft(both);
                        working->data0 = both;
                    }
                }
                // Old "B" keys held their handles as values; they become slopes
                // once the next key's time is known. A time that is not later
                // makes this key invalid and leaves the previous key as it was.
                if (previousLetter == 'B' && hasPrevious && record->time > RecordSlot(n - 1)->time) {
                    const double seconds = SecondsBetween(RecordSlot(n - 1)->time, record->time);
                    const float previousValue = RecordSlot(n - 1)->value;
                    KFCurveKeyAttribute* p = previous();
                    // A handle lies a third of the span away from its key, hence the factor 3 /
                    // seconds. Over 2 seconds, a previous value of 1 with a handle at 3 gives (3 -
                    // 1) * 3 / 2 = 3; a next value of 10 with a handle at 8 gives (8 - 10) * -3 /
                    // 2 = 3.
                    p->data0 = static_cast<float>((p->data0 - previousValue) * 3.0 / seconds);
                    p->data1 = letter == 'B' ? static_cast<float>((p->data1 - record->value) * -3.0 / seconds)
                                             : 0.0f;
                }
                break;
            }
            default:
                bad = true;
                break;
        }
        // Against the last key kept, not the slot before: that key may be one that goes.
        if (hasKept && record->time <= keptTime) bad = true;
        // A bad key does not move the limit. With times 10, 50 and 20, where 50 is bad for another
        // reason, 20 is compared with 10 and stays.
        if (!bad) {
            hasKept = true;
            keptTime = record->time;
        }

        // Share the attribute with the key before or with the default one when
        // they hold the same.
        const KFCurveKeyAttributeContents contents = {working->flags, working->data0, working->data1,
                                                      working->WeightWord(), working->VelocityWord()};
        KFCurveKeyAttribute* shared = nullptr;
        // Trying the previous key first lets a run of equal keys end up with a single attribute.
        // This sharing is why later edits of the previous key must go through previous().
        if (hasPrevious && SameAttributeContents(*RecordSlot(n - 1)->attribute, contents)) {
            shared = RecordSlot(n - 1)->attribute;
        } else if (SameAttributeContents(*defaultAttribute, contents)) {
            shared = defaultAttribute;
        }
        if (shared) {
            pool.Release(working);
            ++shared->referenceCount;
            record->attribute = shared;
        }
        if (bad) markInvalid(n);
        previousLetter = letter;
    }
    file.CloseReadField();
    // Reported once after the field is closed, whether the values ran out or the storage could not
    // grow.
    if (missing) ReportCorrupted(file);
    BumpChangeStamp();
    return true;
}

// Replaces tangent kinds whose slopes depended on the old rules with explicit slopes, in three
// passes. The direction of each pass matters, since a converted key changes what the tests see at
// its neighbours.
void KFCurve::UpgradeLegacyTangents() {
    const int32_t last = mKeyCount - 1;
    if (last < 0) return;
    const auto flagsOf = [&](int32_t i) { return KeyAttributeOrDefault(i).flags; };
    {
        // No segment starts at the last key, so its interpolation can be changed without altering
        // the shape after it.
        KFCurveKeyAttribute* a = KeyGetWritableAttribute(last);
        MakeCubic(*a);
        SetTangentMode(*a, eKFTangentAuto);
    }
    // Runs backward, so that key e + 1 is already converted when its slope is asked for, while key
    // e - 1 still shows its old kind.
    for (int32_t e = last; e >= 1; --e) {
        const uint32_t cur = flagsOf(e);
        const uint32_t prev = flagsOf(e - 1);
        if (IsCubic(cur) && TangentMode(cur) == eKFTangentUser && IsCubicTcb(prev)) {
            SetTangentMode(*KeyGetWritableAttribute(e), eKFTangentUserBreak);
        } else if (Interpolation(cur) == eKFInterpolationLinear && IsCubicTcb(prev)) {
            // Measured while the key is still linear. A cubic whose two ends both have the slope
            // of the line, with plain weights, draws the same straight line.
            const float slope = KeyRightDerivative(e);
            KFCurveKeyAttribute* a = KeyGetWritableAttribute(e);
            MakeCubic(*a);
            SetTangentMode(*a, eKFTangentUserBreak);
            a->data0 = a->data1 = slope;
        } else if (IsCubicPlainAuto(cur)) {
            float s = 0.0f;
            if (e < last) s = KeyRightDerivative(e + 1);
            // Before the last key the slope of the straight line to it is used: from 4 to 10 in 2
            // seconds, s is 3. For the last key itself s stays 0.
            if (e == last - 1) {
                const KFCurveKeyRecord& from = KeyRecordAt(e);
                const KFCurveKeyRecord& to = KeyRecordAt(e + 1);
                s = static_cast<float>((to.value - from.value) / SecondsBetween(from.time, to.time));
            }
            if (IsCubicUser(prev)) {
                // The left slope, kept in the previous key, becomes the right slope too, so the
                // key stays smooth.
                const float right = KeyAttributeOrDefault(e - 1).data1;
                KFCurveKeyAttribute* a = KeyGetWritableAttribute(e);
                SetTangentMode(*a, eKFTangentUser);
                a->data0 = right;
                a->data1 = s;
            } else if (IsCubicTcb(prev)) {
                // A copy, because both keys may share one attribute and the next step writes to
                // key e.
                const KFCurveKeyAttribute p = KeyAttributeOrDefault(e - 1);
                SetTcb(*KeyGetWritableAttribute(e), p.data0, p.data1, TcbBias(p));
                if (e < last) {
                    // The key is made TCB for a moment with the previous key's settings, so that
                    // its slope is worked out by TCB rules, and that slope is then fixed as a user
                    // tangent. The last key stays TCB.
                    const float right = KeyLeftDerivative(e);
                    KFCurveKeyAttribute* a = KeyGetWritableAttribute(e);
                    SetTangentMode(*a, eKFTangentUser);
                    a->data0 = right;
                    a->data1 = s;
                }
            } else if (Interpolation(prev) == eKFInterpolationConstant) {
                KFCurveKeyAttribute* a = KeyGetWritableAttribute(e);
                SetTangentMode(*a, eKFTangentUser);
                a->data0 = 0.0f;
                a->data1 = s;
            }
        }
    }
    for (int32_t i = 1; i <= last; ++i) {
        // Converts the last automatic key of a run that ends before another kind. Going forward
        // matters: backward, each converted key would end the run one key earlier and the whole
        // run would be converted.
        if (!IsCubicPlainAuto(flagsOf(i - 1)) || IsCubicPlainAuto(flagsOf(i))) continue;
        // Both slopes are taken before the mode changes, while the key is still evaluated as
        // automatic.
        const float a = KeyRightDerivative(i - 1);
        const float b = KeyRightDerivative(i);
        KFCurveKeyAttribute* p = KeyGetWritableAttribute(i - 1);
        SetTangentMode(*p, eKFTangentUser);
        p->data0 = a;
        p->data1 = b;
    }
    // Runs backward so that just the first key of a TCB run after a user key is converted. Going
    // forward, that key would count as a user key for the next one and the change would spread
    // through the run.
    for (int32_t n = last; n >= 1; --n) {
        if (!IsCubicTcb(flagsOf(n)) || !IsCubicUser(flagsOf(n - 1))) continue;
        // Taken first, since the slopes written below replace the tension and continuity from
        // which they are worked out.
        const float right = KeyRightDerivative(n);
        float left = 0.0f;
        if (n + 1 > last || IsCubicTcb(flagsOf(n + 1))) {
            left = KeyLeftDerivative(n + 1);
        } else {
            const KFCurveKeyAttribute& key = KeyAttributeOrDefault(n);
            const double t = key.data0;
            const double c = key.data1;
            const double b = TcbBias(key);
            const KFCurveKeyRecord& cur = KeyRecordAt(n);
            const KFCurveKeyRecord& next = KeyRecordAt(n + 1);
            // Slope of the straight line from this key to the next, in value per second.
            const double step1 =
                static_cast<double>(next.value - cur.value) / SecondsBetween(cur.time, next.time);
            if (n + 2 > last) {
                // There is no key after the next one, so a single line slope takes the place of
                // the two-sided mean. With all three settings at 0 the result is step1.
                left = static_cast<float>((1.0 - t) * (b + 1.0) * (1.0 - c) * step1);
            } else {
                const KFCurveKeyRecord& after = KeyRecordAt(n + 2);
                const double step2 =
                    static_cast<double>(after.value - next.value) / SecondsBetween(next.time, after.time);
                const float bracket =
                    static_cast<float>((b + 1.0) * (1.0 - c) * step1 + (c + 1.0) * (1.0 - b) * step2);
                // With tension, continuity and bias at 0 this is the mean of the two line slopes:
                // 2 and 4 give 3.
                left = static_cast<float>((1.0 - t) / 2.0 * bracket);
            }
        }
        KFCurveKeyAttribute* a = KeyGetWritableAttribute(n);
        SetTangentMode(*a, eKFTangentUserBreak);
        a->data0 = right;
        a->data1 = left;
    }
}

// Writes for each kind of key the number of values that RetrieveKeyList expects for the same
// letter and version.
void KFCurve::StoreKeyList(FbxFieldFile& file, int32_t keyVersion) const {
    file.WriteIntField("KeyCount", mKeyCount);
    file.BeginWriteField("Key");
    for (int32_t n = 0; n < mKeyCount; ++n) {
        const KFCurveKeyRecord& record = KeyRecordAt(n);
        const KFCurveKeyAttribute& a = KeyAttributeOrDefault(n);
        file.WriteTimeValue(FbxTimeValue(record.time));
        file.WriteDoubleValue(record.value);
        switch (Interpolation(a.flags)) {
            case eKFInterpolationConstant:
                file.WriteCharValue('C');
                file.WriteCharValue(a.flags & eKFConstantNext ? 'n' : 's');
                continue;
            case eKFInterpolationLinear:
                file.WriteCharValue('L');
                continue;
            case eKFInterpolationCubic:
                file.WriteCharValue('U');
                break;
            default:
                continue;
        }
        // The three settings are the whole key: no weights follow, as the bias occupies their
        // place, and no clamp character.
        if (a.flags & eKFTangentTcb) {
            file.WriteCharValue('t');
            file.WriteDoubleValue(a.data0);
            file.WriteDoubleValue(a.data1);
            file.WriteDoubleValue(TcbBias(a));
        } else if (a.flags & eKFTangentUser) {
            file.WriteCharValue(TangentMode(a.flags) == eKFTangentUserBreak ? 'b' : 's');
            file.WriteDoubleValue(a.data0);
            file.WriteDoubleValue(a.data1);
            WriteWeights(file, a);
        } else if (keyVersion == kConstantModeVersion) {
            // Any other cubic key is written as automatic, so that the list stays
            // readable: a key with nothing after its letter would shift the rest.
            const float previousLeft = n > 0 ? KeyAttributeOrDefault(n - 1).data1 : 0.0f;
            // data0 and the previous key's data1 are this key's own right and left settings. When
            // both are 0 nothing was adjusted by hand, and the plain automatic form loses neither.
            // The first key has no left setting and counts as 0.
            if (a.data0 == 0.0f && previousLeft == 0.0f) {
                if (n + 1 < mKeyCount && IsCubic(KeyAttributeOrDefault(n + 1).flags) &&
                    (KeyAttributeOrDefault(n + 1).flags & eKFTangentUser)) {
                    file.WriteCharValue('d');
                    // The next key is a user key, so the slope with which the curve arrives there
                    // is given explicitly.
                    file.WriteDoubleValue(KeyLeftDerivative(n + 1));
                    WriteWeights(file, a);
                } else {
                    file.WriteCharValue('a');
                }
            } else {
                file.WriteCharValue(a.flags & eKFTangentBreak ? 'b' : 's');
                // A user tangent is made of slopes, so the evaluated derivatives are written here
                // and not the stored automatic settings.
                file.WriteDoubleValue(KeyRightDerivative(n));
                file.WriteDoubleValue(KeyLeftDerivative(n + 1));
                WriteWeights(file, a);
            }
        } else {
            // The plain form carries no numbers; the other form keeps the stored settings as they
            // are, not as slopes.
            if (a.data0 == 0.0f && a.data1 == 0.0f) {
                file.WriteCharValue('a');
            } else {
                file.WriteCharValue(a.flags & eKFTangentBreak ? 'q' : 'p');
                file.WriteDoubleValue(a.data0);
                file.WriteDoubleValue(a.data1);
                WriteWeights(file, a);
            }
            // Follows the plain form as well as the one with numbers, since the reader expects it
            // after every automatic key from version 4005. The time-independent flag is not
            // written, because its characters are known from 4006 on.
            file.WriteCharValue(a.flags & eKFTangentClamp ? 'c' : 'n');
        }
    }
    file.EndWriteField();
}

}  // namespace vuvuvu
