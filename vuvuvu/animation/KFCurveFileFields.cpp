// A curve's fields in an FBX field file: "Default", "KeyVer", the key arrays
// (one time and value per key, attributes as runs of consecutive keys), the two
// extrapolation blocks and "Color". Reading checks every count against the
// others and keeps what is sound; damage is reported once per curve.

#include <bit>
#include <cstdio>
#include <cstring>

#include "vuvuvu/animation/KFCurve.h"
#include "vuvuvu/animation/KFCurveKeyPools.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

// Moves a curve's keys, extrapolation and colour between memory and file fields. The three
// retrieving entry points open "Default" and hand over to RetrieveKeys, which empties the curve
// and picks the key list or the array reader by "KeyVer". RetrieveKeyArrays fills the key records
// in passes, times first, because they set the key count that values and attribute runs are
// measured against. Its result tells RetrieveKeys whether to scan for keys to drop. Store writes
// the fields in the order in which they are read, and the comment helpers serve only its ASCII
// output.
constexpr const char* kCorrupted = "Corrupted animation data.";
constexpr int32_t kCorruptedCode = 1;
constexpr int32_t kCommentLimit = 2048;

void ReportCorrupted(FbxFieldFile& file) {
    file.Status().SetCodeAndMessage(kCorruptedCode, "%s", kCorrupted);
}

// ExtrapolationMode reverses this, except that mode 5 stored under an older key version goes out
// as 'C' and comes back as mode 1.
char ExtrapolationCharacter(int32_t mode, int32_t keyVersion) {
    switch (mode) {
        case 1:
            return 'C';
        case 2:
            return 'R';
        case 3:
            return 'M';
        case 4:
            return 'K';
        case 5:
            // Readers before 4009 know no relative repetition.
            return keyVersion >= KFCurve::kLatestKeyVersion ? 'A' : 'C';
        default:
            return '0';
    }
}

int32_t ExtrapolationMode(char character) {
    switch (character) {
        case 'C':
            return 1;
        case 'R':
            return 2;
        case 'M':
            return 3;
        case 'K':
            return 4;
        case 'A':
            return 5;
        default:
            return 0;
    }
}

// One ASCII comment made of entries; a text past the limit goes out as one line
// and goes on in the next.
class CommentLine {
public:
    // The field name enters the buffer once, so when the text is split only the first comment line
    // carries it.
    CommentLine(FbxFieldFile& file, const char* fieldName) : mFile(file) {
        Append(fieldName);
        Append(": ");
    }
    void Append(const char* text) {
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        // The test comes before the text is added, so a text is not cut in two: with 2040
        // characters held, 12 more would make 2052, so the 2040 go out and the 12 start the next
        // line. A single text longer than the limit still goes out whole.
        if (mText.Count() > 0 && mText.Count() + length > kCommentLimit) Flush();
        for (int32_t i = 0; i < length; ++i) mText.Append(text[i]);
    }
    void Flush() {
        if (mText.Count() == 0) return;
        // WriteComment takes a C string and the array holds none of the terminators of the texts
        // added to it. There is no flush on destruction, so the user of the line must call this at
        // the end.
        mText.Append('\0');
        mFile.WriteComment(mText.Data());
        mText.Resize(0);
    }

private:
    FbxFieldFile& mFile;
    FbxDynArray<char> mText;
};

struct FlagWord {
    uint32_t bits;
    const char* word;
};

// A word is written when all bits of its entry are set, so entries may overlap: 0x6000 gives both
// "GenericTimeIndependent" and "GenericClampProgressive", while 0x2000 gives only the first.
void AppendFlagWords(CommentLine& line, uint32_t flags) {
    static constexpr FlagWord kInterpolationWords[] = {{0x2, "Constant"}, {0x4, "Linear"}, {0x8, "Cubic"}};
    static constexpr FlagWord kCubicWords[] = {
        {0x100, "TangeantAuto"},         {0x200, "TangeantTCB"},
        {0x400, "TangeantUser"},         {0x800, "GenericBreak"},
        {0x1000, "GenericClamp"},        {0x2000, "GenericTimeIndependent"},
        {0x6000, "GenericClampProgressive"}, {0x100000, "TangeantShowLeft"},
        {0x200000, "TangeantShowRight"},
    };
    static constexpr FlagWord kSideWords[] = {
        {0x1000000, "WeightedRight"}, {0x2000000, "WeightedNextLeft"}, {0x10000000, "VelocityRight"},
        {0x20000000, "VelocityNextLeft"}, {0x20000, "SelectLeft"},   {0x40000, "SelectRight"},
        {0x80000, "Marked4Manipulation"},
    };
    // Shared by the three loops, so the separator is right whichever table supplies the first
    // word.
    bool first = true;
    const auto word = [&](const char* text) {
        if (!first) line.Append("|");
        line.Append(text);
        first = false;
    };
    for (const FlagWord& w : kInterpolationWords) {
        if ((flags & w.bits) != w.bits) continue;
        word(w.word);
        if (w.bits == eKFInterpolationConstant) word(flags & eKFConstantNext ? "ConstantNext" : "ConstantStandard");
    }
    if ((flags & eKFInterpolationMask) == eKFInterpolationCubic) {
        for (const FlagWord& w : kCubicWords) {
            if ((flags & w.bits) == w.bits) word(w.word);
        }
    }
    for (const FlagWord& w : kSideWords) {
        if ((flags & w.bits) == w.bits) word(w.word);
    }
}

// The words come in the order StoreKeyArrays gathers them: data0, data1, weight word, velocity
// word. The tangent flags decide how they are read, and the TCB flag is tested first, so it wins
// if the auto flag is set too.
void AppendDataText(CommentLine& line, uint32_t flags, const uint32_t words[4]) {
    char text[512];
    const auto f = [&](int32_t i) { return static_cast<double>(std::bit_cast<float>(words[i])); };
    // Weights and velocities are packed two to a word as signed 16-bit numbers in units of 1/9999,
    // the right side in the low half and the next left in the high half. A low half of 3333 prints
    // as 0.333333.
    const auto low = [](uint32_t word) { return static_cast<double>(static_cast<int16_t>(word & 0xffff)) / 9999.0; };
    const auto high = [](uint32_t word) { return static_cast<double>(static_cast<int16_t>(word >> 16)) / 9999.0; };
    if (flags & eKFTangentTcb) {
        std::snprintf(text, sizeof text, "TCBTension:%g, TCBContinuity:%g, TCBBias:%g", f(0), f(1), f(2));
    } else if (flags & eKFTangentAuto) {
        std::snprintf(text, sizeof text, "RightAuto:%g, NextLeftAuto:%g", f(0), f(1));
    } else {
        std::snprintf(text, sizeof text,
                      "RightSlope:%g, NextLeftSlope:%g, RightWeight:%g, NextLeftWeight:%g, "
                      "RightVelocity:%g, NextLeftVelocity:%g",
                      f(0), f(1), low(words[2]), high(words[2]), low(words[3]), high(words[3]));
    }
    line.Append(text);
}

// An array field: the current field's first value, read when the field exists.
template <typename T>
struct ArrayField {
    const T* items = nullptr;
    int32_t count = 0;
    bool present = false;
    // Only the "KeyTime" reader looks at this. The other arrays are held against an expected
    // count, which an empty one fails in any case.
    bool damaged = false;
};

// When the field is present it is left open, and the caller must close it once it has finished
// with the items. An absent field needs no closing.
template <typename T>
ArrayField<T> OpenArray(FbxFieldFile& file, const char* name, char code, const T* (FbxFieldFile::*read)(int32_t&)) {
    ArrayField<T> field;
    if (!file.OpenReadField(name)) return field;
    field.present = true;
    const char type = file.CurrentValueType();
    // Taken before the read, so that only an error raised by this read counts as damage.
    const int32_t before = file.Status().Code();
    field.items = (file.*read)(field.count);
    // An empty array of the right type is sound; anything else that gave
    // nothing is a damaged or mistyped value.
    field.damaged = field.count == 0 && ((type != code && type != 'a') || file.Status().Code() != before);
    return field;
}

}  // namespace

// Without a "Default" field nothing is read and the curve keeps its keys. RetrieveInto and
// RetrieveNew follow the same rule and answer with no curve.
bool KFCurve::Retrieve(FbxFieldFile& file, bool defaultOnly, bool withColor) {
    if (!file.OpenReadField("Default")) return false;
    return RetrieveKeys(file, defaultOnly, withColor);
}

KFCurve* KFCurve::RetrieveInto(FbxFieldFile& file, KFCurve* curve, bool defaultOnly, bool withColor) {
    if (!curve || !file.OpenReadField("Default")) return nullptr;
    curve->RetrieveKeys(file, defaultOnly, withColor);
    return curve;
}

FbxOwned<KFCurve> KFCurve::RetrieveNew(FbxFieldFile& file, bool defaultOnly, bool withColor) {
    if (!file.OpenReadField("Default")) return FbxOwned<KFCurve>();
    FbxOwned<KFCurve> curve = Create();
    curve->RetrieveKeys(file, defaultOnly, withColor);
    return curve;
}

// Expects the "Default" field to be open and closes it. The result is true even for damaged data,
// which shows only in the file's status.
bool KFCurve::RetrieveKeys(FbxFieldFile& file, bool defaultOnly, bool withColor) {
    // Reading is one edit whose record is dropped at the end: nobody hears of it.
    BeginKeyEdit();
    // Every key goes; the blocks stay for the keys about to be read.
    const int32_t oldCount = mKeyCount;
    ReserveKeys(0, true);
    NotifyKeyChange(eKFChangeKeysRemoved, 0);
    NotifyKeyChange(eKFChangeKeysRemoved, oldCount);
    SetStaticValue(static_cast<float>(file.ReadDoubleValue()));
    file.CloseReadField();
    if (!defaultOnly) {
        // A file without "KeyVer" counts as version 0 and so takes the key list path.
        const int32_t keyVersion = file.ReadIntField("KeyVer", 0);
        const bool keyList = keyVersion < kKeyArraysVersion;
        bool checkKeys = false;
        FbxDynArray<uint8_t> flagged;
        if (!keyList) {
            checkKeys = RetrieveKeyArrays(file, keyVersion);
        } else if (RetrieveKeyList(file, keyVersion, flagged)) {
            // The array reader reads the extrapolation itself, so only the key list path does it
            // here.
            RetrieveExtrapolation(file);
        }
        if (withColor && file.OpenReadField("Color")) {
            double rgb[3] = {0.0, 0.0, 0.0};
            file.ReadDoubles(rgb, 3);
            const float color[3] = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                    static_cast<float>(rgb[2])};
            SetColor(color);
            file.CloseReadField();
        }
        // Keys left without an attribute, or earlier than the key before them,
        // cannot be kept; equal times stay (a step).
        bool anyFlagged = flagged.Count() > 0;
        // The list marks only up to its last invalid key.
        if (anyFlagged && flagged.Count() < mKeyCount) {
            const int32_t from = flagged.Count();
            // The flags are read by key index, so there must be one for every key. With 10 keys
            // and a list ending at key 3, entries 4 to 9 are added and cleared.
            flagged.Resize(mKeyCount);
            std::memset(flagged.Data() + from, 0, static_cast<size_t>(mKeyCount - from));
        }
        // The lowest possible time lets the first key pass whatever its time is.
        int64_t keptTime = INT64_MIN;
        if (checkKeys) ForEachKeyRecord([&](int32_t i, KFCurveKeyRecord& record) {
            // A time is compared with the last key kept, not with the key just before it. Of the
            // times 10, 50, 20, 30, 60 both 20 and 30 are dropped, although 30 is later than 20,
            // and 60 stays.
            const bool bad = !record.attribute || record.time < keptTime;
            if (bad && !anyFlagged) {
                // Only a damaged curve pays for the list.
                anyFlagged = true;
                flagged.Resize(mKeyCount);
                std::memset(flagged.Data(), 0, static_cast<size_t>(mKeyCount));
            }
            if (bad) {
                flagged[i] = 1;
            } else {
                keptTime = record.time;
            }
        });
        if (anyFlagged) {
            ReportCorrupted(file);
            RemoveFlaggedKeys(flagged.Data());
        }
        // Done after the removal, so the tangents are worked out among the keys that stay.
        if (keyList && keyVersion < kKeyListTangentModelVersion && mKeyCount > 0) UpgradeLegacyTangents();
        // Runs were shared while read; removed keys and upgraded tangents make
        // new neighbours.
        if ((anyFlagged || keyList) && mKeyCount > 1) ShareIdenticalAttributes(0, mKeyCount - 1);
    }
    // The record must be emptied while the edit is still open; after EndKeyEdit it would be too
    // late to keep the changes quiet.
    ResetChangeRecord();
    EndKeyEdit();
    return true;
}

// Returns true when RetrieveKeys has to scan the keys, because some time runs backwards or some
// key got no attribute. It relies on the curve having been emptied before.
bool KFCurve::RetrieveKeyArrays(FbxFieldFile& file, int32_t keyVersion) {
    // OpenArray notices a failed read by a changed status code, and a code left from earlier would
    // hide a failure that has the same one.
    file.Status().Clear();
    bool corrupted = false;
    bool ordered = true;

    ArrayField<int64_t> times = OpenArray(file, "KeyTime", 'l', &FbxFieldFile::ReadInt64ArrayValue);
    corrupted |= times.damaged;
    // A failed reservation is handled like an empty time array: the count drops to 0 and the
    // reader leaves at the check for no keys below.
    if (times.count > 0 && !ReserveKeys(times.count, true)) {
        corrupted = true;
        times.count = 0;
    }
    if (times.count > 0) {
        mKeyCount = times.count;
        const int64_t* fileTimes = times.items;
        int64_t previous = INT64_MIN;
        if (file.NeedsTimeConversion()) {
            // Order is judged on the converted ticks, since those are what the curve keeps. The
            // null attribute is the mark by which RetrieveKeys later finds keys that no run
            // reached.
            ForEachKeyRecord([&](int32_t i, KFCurveKeyRecord& record) {
                const int64_t ticks = FbxTimeValue::FromFileTicks(fileTimes[i]).Ticks();
                ordered &= ticks >= previous;
                previous = ticks;
                record = {ticks, nullptr, 0.0f};
            });
        } else {
            ForEachKeyRecord([&](int32_t i, KFCurveKeyRecord& record) {
                ordered &= fileTimes[i] >= previous;
                previous = fileTimes[i];
                record = {fileTimes[i], nullptr, 0.0f};
            });
        }
    }
    if (times.present) file.CloseReadField();
    // Without keys the values, attributes and extrapolation are not read at all, and there is
    // nothing to scan.
    if (mKeyCount == 0) {
        if (corrupted) ReportCorrupted(file);
        return false;
    }

    ArrayField<float> values = OpenArray(file, "KeyValueFloat", 'f', &FbxFieldFile::ReadFloatArrayValue);
    if (values.present) {
        // A count that does not match leaves every value at the 0 set with the times. The double
        // array is not tried then; it is used only when the float field is absent.
        if (values.count == mKeyCount) {
            const float* fileValues = values.items;
            ForEachKeyRecord([&](int32_t i, KFCurveKeyRecord& record) { record.value = fileValues[i]; });
        } else {
            corrupted = true;
        }
        file.CloseReadField();
    } else {
        ArrayField<double> doubles = OpenArray(file, "KeyValueDouble", 'd', &FbxFieldFile::ReadDoubleArrayValue);
        if (doubles.present) {
            if (doubles.count == mKeyCount) {
                const double* fileValues = doubles.items;
                ForEachKeyRecord(
                    [&](int32_t i, KFCurveKeyRecord& record) { record.value = static_cast<float>(fileValues[i]); });
            } else {
                corrupted = true;
            }
            file.CloseReadField();
        } else {
            corrupted = true;
        }
    }

    // Entries are kept aside and become attributes only when some key takes
    // them, so no entry is left allocated with nobody holding it.
    FbxDynArray<KFCurveKeyAttributeContents> entries;
    ArrayField<uint32_t> flags = OpenArray(file, "KeyAttrFlags", 'i', &FbxFieldFile::ReadUIntArrayValue);
    if (flags.present) {
        if (flags.count == 0) corrupted = true;
        entries.Resize(flags.count);
        // The data words start at zero, so an entry whose data array is absent or has the wrong
        // length still carries its flags.
        for (int32_t j = 0; j < flags.count; ++j) entries[j] = {flags.items[j], 0.0f, 0.0f, 0u, 0u};
        file.CloseReadField();
    }
    const int32_t entryCount = entries.Count();

    // StoreKeyArrays decides by the same condition, and the two must stay alike. Later ASCII
    // versions hold the words as integers, which keeps the bits of the packed weights and
    // velocities exact in text.
    const bool dataAsFloats = file.IsBinary() || keyVersion == kKeyArraysVersion;
    if (file.OpenReadField("KeyAttrDataFloat")) {
        int32_t count = 0;
        const uint32_t* words = nullptr;
        if (dataAsFloats) {
            words = reinterpret_cast<const uint32_t*>(file.ReadFloatArrayValue(count));
        } else {
            words = reinterpret_cast<const uint32_t*>(file.ReadIntArrayValue(count));
        }
        // Each entry takes four words and a remainder is ignored: 14 words serve 3 entries, 11 do
        // not.
        if (count / 4 == entryCount) {
            for (int32_t j = 0; j < entryCount; ++j) {
                const uint32_t* four = words + 4 * j;
                entries[j].data0 = std::bit_cast<float>(four[0]);
                entries[j].data1 = std::bit_cast<float>(four[1]);
                entries[j].weightWord = four[2];
                entries[j].velocityWord = four[3];
            }
        } else {
            corrupted = true;
        }
        file.CloseReadField();
    }

    // Stays 0 when "KeyAttrRefCount" is absent. The result is then true, and RetrieveKeys drops
    // every key for want of an attribute.
    int32_t keysWithAttribute = 0;
    ArrayField<uint32_t> runs = OpenArray(file, "KeyAttrRefCount", 'i', &FbxFieldFile::ReadUIntArrayValue);
    if (runs.present) {
        // Also guards the indexing of the runs by entry below.
        const bool countsUsable = runs.count == entryCount;
        if (!countsUsable) corrupted = true;
        KFCurveKeyAttributePool& pool = KFCurveKeyAttributePool::Get();
        KFCurveKeyAttribute* defaultAttribute = pool.DefaultAttribute();
        KFCurveKeyAttribute* previousRun = nullptr;
        int32_t key = 0;
        for (int32_t j = 0; j < entryCount; ++j) {
            // With unusable counts each entry serves one key: 3 entries for 5 keys cover keys 0 to
            // 2, and keys 3 and 4 are left without an attribute and removed later.
            const uint32_t wanted = countsUsable ? runs.items[j] : 1u;
            // Skipping an empty run here means no attribute is allocated that no key would hold.
            if (wanted == 0) continue;
            if (key >= mKeyCount) {
                corrupted = true;
                break;
            }
            const uint32_t room = static_cast<uint32_t>(mKeyCount - key);
            // The comparison is unsigned, so a huge count from the file is cut to the room left
            // instead of turning negative. At key 7 of 10 a run of 5 gets 3 keys and marks the
            // curve as damaged.
            const int32_t given = static_cast<int32_t>(wanted < room ? wanted : room);
            if (wanted > room) corrupted = true;
            const KFCurveKeyAttributeContents& e = entries[j];
            KFCurveKeyAttribute* attribute = nullptr;
            // Past key 0 there is a previous run, because each run that gets this far covers at
            // least one key. The first run gets an attribute of its own even if its contents equal
            // the default.
            if (key > 0 && SameAttributeContents(*previousRun, e)) {
                attribute = previousRun;
            } else if (key > 0 && SameAttributeContents(*defaultAttribute, e)) {
                attribute = defaultAttribute;
            }
            if (attribute) {
                // The reference count must match the number of key records pointing at the
                // attribute, so a shared one grows by the whole run and a new one starts with it.
                attribute->referenceCount += given;
            } else {
                attribute = pool.Allocate();
                attribute->flags = e.flags;
                attribute->data0 = e.data0;
                attribute->data1 = e.data1;
                attribute->SetWeightWord(e.weightWord);
                attribute->SetVelocityWord(e.velocityWord);
                attribute->referenceCount = given;
            }
            previousRun = attribute;
            ForEachKeyRecord([&](int32_t, KFCurveKeyRecord& record) { record.attribute = attribute; }, key,
                             key + given);
            key += given;
        }
        // Runs that add up to too few keys leave the last keys with a null attribute.
        if (key != mKeyCount) corrupted = true;
        keysWithAttribute = key;
        file.CloseReadField();
    }

    // The records were filled in directly, without a notice for each key, so the stamp is moved
    // here.
    BumpChangeStamp();
    RetrieveExtrapolation(file);
    if (corrupted) ReportCorrupted(file);
    return !ordered || keysWithAttribute < mKeyCount;
}

// An absent field leaves its side of the curve as it was; a block without "Type" or "Repetition"
// sets that part to 0.
void KFCurve::RetrieveExtrapolation(FbxFieldFile& file) {
    const auto side = [&](const char* name, bool pre) {
        if (!file.OpenReadField(name)) return;
        if (file.EnterReadBlock()) {
            const int32_t mode = ExtrapolationMode(file.ReadCharField("Type", '0'));
            if (pre) {
                // The setter takes mode and count together, so each call passes the stored other
                // half back unchanged.
                SetPreExtrapolation(mode, mPreCount);
            } else {
                SetPostExtrapolation(mode, mPostCount);
            }
            const int32_t repetitions = file.ReadIntField("Repetition", 0);
            if (pre) {
                SetPreExtrapolation(mPreMode, repetitions);
            } else {
                SetPostExtrapolation(mPostMode, repetitions);
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    };
    side("Pre-Extrapolation", true);
    side("Post-Extrapolation", false);
}

// Writes what RetrieveKeys reads. A curve without keys gets no "KeyVer" and no extrapolation, only
// its default value and, if asked for, the colour.
bool KFCurve::Store(FbxFieldFile& file, bool defaultOnly, bool withColor, int32_t keyVersion) const {
    file.WriteDoubleField("Default", mStaticValue);
    if (defaultOnly) return true;
    if (mKeyCount > 0) {
        const int32_t written =
            keyVersion >= kKeyArraysVersion || keyVersion == 4004 ? keyVersion : kKeyListWriteVersion;
        file.WriteIntField("KeyVer", written);
        if (written >= kKeyArraysVersion) {
            StoreKeyArrays(file, written);
        } else {
            StoreKeyList(file, written);
        }
        const auto side = [&](const char* name, int32_t mode, int32_t count) {
            if (mode == 0 || (mode == 1 && count == 0)) return;
            file.BeginWriteField(name);
            file.BeginWriteBlock();
            file.WriteCharField("Type", ExtrapolationCharacter(mode, keyVersion));
            file.WriteIntField("Repetition", count);
            file.EndWriteBlock();
            file.EndWriteField();
        };
        side("Pre-Extrapolation", mPreMode, mPreCount);
        side("Post-Extrapolation", mPostMode, mPostCount);
    }
    if (withColor) {
        const double rgb[3] = {mColor[0], mColor[1], mColor[2]};
        file.WriteDoublesField("Color", rgb, 3);
    }
    return true;
}

// The reverse of RetrieveKeyArrays: keys in a row that hold the same attribute object become one
// run. Attributes A, A, B, A give the runs 2, 1, 1 with three flag entries and twelve data words.
void KFCurve::StoreKeyArrays(FbxFieldFile& file, int32_t keyVersion) const {
    if (mKeyCount <= 0 || !RecordSlot(0)->attribute) return;
    const bool convert = file.NeedsTimeConversion();
    const bool dataAsFloats = file.IsBinary() || keyVersion == kKeyArraysVersion;
    FbxDynArray<int64_t> times;
    FbxDynArray<float> values;
    times.Resize(mKeyCount);
    values.Resize(mKeyCount);
    FbxDynArray<uint32_t> flags;
    FbxDynArray<uint32_t> words;
    FbxDynArray<uint32_t> runs;
    const KFCurveKeyAttribute* previous = nullptr;
    for (int32_t i = 0; i < mKeyCount; ++i) {
        const KFCurveKeyRecord* record = RecordSlot(i);
        times[i] = convert ? FbxTimeValue(record->time).ToFileTicks() : record->time;
        values[i] = record->value;
        // Objects are compared, not contents. Key 0 always opens a run, so there is a last run to
        // count up.
        if (i > 0 && record->attribute == previous) {
            ++runs[runs.Count() - 1];
            continue;
        }
        previous = record->attribute;
        // A later key without an attribute is written with the default contents, so the file has
        // an entry for every run.
        const KFCurveKeyAttribute& a = record->attribute ? *record->attribute : DefaultAttributeContents();
        flags.Append(a.flags);
        words.Append(std::bit_cast<uint32_t>(a.data0));
        words.Append(std::bit_cast<uint32_t>(a.data1));
        words.Append(a.WeightWord());
        words.Append(a.VelocityWord());
        // Flags and runs grow by one and words by four for each run. The comment loop below and
        // the count checks of the reader depend on that ratio.
        runs.Append(1u);
    }
    file.BeginWriteField("KeyTime");
    file.WriteInt64ArrayValue(times.Count(), times.Data());
    file.EndWriteField();
    file.BeginWriteField("KeyValueFloat");
    file.WriteFloatArrayValue(values.Count(), values.Data());
    file.EndWriteField();
    if (!file.IsBinary()) {
        CommentLine line(file, "KeyAttrFlags");
        for (int32_t j = 0; j < flags.Count(); ++j) {
            if (j > 0) line.Append(", ");
            AppendFlagWords(line, flags[j]);
        }
        line.Flush();
    }
    file.BeginWriteField("KeyAttrFlags");
    file.WriteUIntArrayValue(flags.Count(), flags.Data());
    file.EndWriteField();
    // True exactly when the data go out as integers, where the numbers alone would not show the
    // slopes and weights.
    if (!file.IsBinary() && keyVersion != kKeyArraysVersion) {
        CommentLine line(file, "KeyAttrDataFloat");
        for (int32_t j = 0; j < flags.Count(); ++j) {
            if (j > 0) line.Append("; ");
            AppendDataText(line, flags[j], words.Data() + 4 * j);
        }
        line.Flush();
    }
    file.BeginWriteField("KeyAttrDataFloat");
    if (dataAsFloats) {
        file.WriteFloatArrayValue(words.Count(), reinterpret_cast<const float*>(words.Data()));
    } else {
        file.WriteIntArrayValue(words.Count(), reinterpret_cast<const int32_t*>(words.Data()));
    }
    file.EndWriteField();
    // The runs add up to the key count, which the reader checks.
    file.BeginWriteField("KeyAttrRefCount");
    file.WriteUIntArrayValue(runs.Count(), runs.Data());
    file.EndWriteField();
}

}  // namespace vuvuvu
