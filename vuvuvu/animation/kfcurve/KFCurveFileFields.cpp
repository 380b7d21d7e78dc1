// A curve's fields in an FBX field file: "Default", "KeyVer", the key arrays
// (one time and value per key, attributes as runs of consecutive keys), the two
// extrapolation blocks and "Color". Reading checks every count against the
// others and keeps what is sound; damage is reported once per curve.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyBits.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu {
namespace {

using kfkey::ReportCorrupted;

constexpr int32_t kCommentLimit = 2048;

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
    CommentLine(FbxFieldFile& file, const char* fieldName) : mFile(file) {
        Append(fieldName);
        Append(": ");
    }
    void Append(const char* text) {
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        if (mText.Count() > 0 && mText.Count() + length > kCommentLimit) Flush();
        for (int32_t i = 0; i < length; ++i) mText.Append(text[i]);
    }
    void Flush() {
        if (mText.Count() == 0) return;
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

void AppendFlagWords(CommentLine& line, uint32_t flags) {
    static constexpr FlagWord kInterpolationWords[] = {{0x2, "Constant"}, {0x4, "Linear"}, {0x8, "Cubic"}};
    static constexpr FlagWord kCubicWords[] = {
        {0x100, "TangeantAuto"},
        {0x200, "TangeantTCB"},
        {0x400, "TangeantUser"},
        {0x800, "GenericBreak"},
        {0x1000, "GenericClamp"},
        {0x2000, "GenericTimeIndependent"},
        {0x6000, "GenericClampProgressive"},
        {0x100000, "TangeantShowLeft"},
        {0x200000, "TangeantShowRight"},
    };
    static constexpr FlagWord kSideWords[] = {
        {0x1000000, "WeightedRight"},     {0x2000000, "WeightedNextLeft"}, {0x10000000, "VelocityRight"},
        {0x20000000, "VelocityNextLeft"}, {0x20000, "SelectLeft"},         {0x40000, "SelectRight"},
        {0x80000, "Marked4Manipulation"},
    };
    bool first = true;
    const auto word = [&](const char* text) {
        if (!first) line.Append("|");
        line.Append(text);
        first = false;
    };
    for (const FlagWord& w : kInterpolationWords) {
        if ((flags & w.bits) != w.bits) continue;
        word(w.word);
        if (w.bits == eKFInterpolationConstant)
            word(flags & eKFConstantNext ? "ConstantNext" : "ConstantStandard");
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

void AppendDataText(CommentLine& line, uint32_t flags, const uint32_t words[4]) {
    char text[512];
    const auto f = [&](int32_t i) { return static_cast<double>(std::bit_cast<float>(words[i])); };
    const auto low = [](uint32_t word) {
        return static_cast<double>(static_cast<int16_t>(word & 0xffff)) / 9999.0;
    };
    const auto high = [](uint32_t word) {
        return static_cast<double>(static_cast<int16_t>(word >> 16)) / 9999.0;
    };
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
    bool damaged = false;
};

template <typename T>
ArrayField<T> OpenArray(FbxFieldFile& file, const char* name, char code,
                        const T* (FbxFieldFile::*read)(int32_t&)) {
    ArrayField<T> field;
    if (!file.OpenReadField(name)) return field;
    field.present = true;
    const char type = file.CurrentValueType();
    const int32_t before = file.Status().Code();
    field.items = (file.*read)(field.count);
    // An empty array of the right type is sound; anything else that gave
    // nothing is a damaged or mistyped value.
    field.damaged = field.count == 0 && ((type != code && type != 'a') || file.Status().Code() != before);
    return field;
}

// The reference counts that failed a curve, named for the read's message.
void NoteRunPastKeys(FbxFieldFile& file, uint32_t count, int32_t keyCount) {
    char why[96];
    std::snprintf(why, sizeof why, "\"%u\" runs past the curve's %d keys", count, keyCount);
    FbxFieldReadProtocol::NoteRefusedField(file, "KeyAttrRefCount", why);
}

void NoteKeysUncovered(FbxFieldFile& file, int32_t covered, int32_t keyCount) {
    char why[96];
    std::snprintf(why, sizeof why, "its counts cover %d of the curve's %d keys", covered, keyCount);
    FbxFieldReadProtocol::NoteRefusedField(file, "KeyAttrRefCount", why);
}

// Every attribute entry: its flags and, where the file has them, its four data words.
struct AttributeEntries {
    const uint32_t* flags;
    const uint32_t* dataWords;  // null: every entry's data is zero
    int32_t count;
    // Whether an attribute holds what an entry gives: the curve's own rule.
    bool (*same)(const KFCurveKeyAttribute&, const KFCurveKeyAttributeContents&);
};

// Entries become attributes only when some key takes them, so no entry is left
// allocated with nobody holding it. Each run ends at a key index.
struct AttributeRun {
    KFCurveKeyAttribute* attribute;
    int32_t end;
};

// The keys' values: "KeyValueFloat", else "KeyValueDouble"; keys whose value array is
// missing or of the wrong length keep 0.
struct KeyValueArrays {
    const float* floats = nullptr;
    const double* doubles = nullptr;
};

KeyValueArrays ReadKeyValueArrays(FbxFieldFile& file, int32_t keyCount, bool& corrupted) {
    KeyValueArrays values;
    ArrayField<float> floats = OpenArray(file, "KeyValueFloat", 'f', &FbxFieldFile::ReadFloatArrayValue);
    if (floats.present) {
        if (floats.count == keyCount) {
            values.floats = floats.items;
        } else {
            corrupted = true;
        }
        file.CloseReadField();
        return values;
    }
    ArrayField<double> doubles = OpenArray(file, "KeyValueDouble", 'd', &FbxFieldFile::ReadDoubleArrayValue);
    if (!doubles.present) {
        corrupted = true;
        return values;
    }
    if (doubles.count == keyCount) {
        values.doubles = doubles.items;
    } else {
        corrupted = true;
    }
    file.CloseReadField();
    return values;
}

// Four words per entry ("KeyAttrDataFloat"); null, the entries' data zero, where
// they are missing or do not match the entries.
const uint32_t* ReadAttributeData(FbxFieldFile& file, int32_t entryCount, bool asFloats, bool& corrupted) {
    if (!file.OpenReadField("KeyAttrDataFloat")) return nullptr;
    int32_t count = 0;
    const uint32_t* words = asFloats ? reinterpret_cast<const uint32_t*>(file.ReadFloatArrayValue(count))
                                     : reinterpret_cast<const uint32_t*>(file.ReadIntArrayValue(count));
    file.CloseReadField();
    if (count / 4 == entryCount) return words;
    corrupted = true;
    return nullptr;
}

// The runs of keys that share an attribute, from the entries' reference counts
// ("KeyAttrRefCount", open in `runs`); the number of keys they cover.
int32_t TakeAttributeRuns(FbxFieldFile& file, const ArrayField<uint32_t>& runs,
                          const AttributeEntries& entries, int32_t keyCount,
                          FbxDynArray<AttributeRun>& attributeRuns, bool& corrupted) {
    // Every run covers a key, and the keys past them take one more: room made
    // first, so that no append can fail once an attribute is allocated.
    attributeRuns.Reserve(std::min(entries.count, keyCount) + 1);
    const bool countsUsable = runs.count == entries.count;
    if (!countsUsable) corrupted = true;
    KFCurveKeyAttributePool& pool = KFCurveKeyAttributePool::Get();
    KFCurveKeyAttribute* defaultAttribute = pool.DefaultAttribute();
    KFCurveKeyAttribute* previousRun = nullptr;
    int32_t key = 0;
    for (int32_t j = 0; j < entries.count; ++j) {
        const uint32_t wanted = countsUsable ? runs.items[j] : 1u;
        if (wanted == 0) continue;
        if (key >= keyCount) {
            NoteRunPastKeys(file, wanted, keyCount);
            corrupted = true;
            break;
        }
        const uint32_t room = static_cast<uint32_t>(keyCount - key);
        const int32_t given = static_cast<int32_t>(wanted < room ? wanted : room);
        if (wanted > room) {
            NoteRunPastKeys(file, wanted, keyCount);
            corrupted = true;
        }
        KFCurveKeyAttributeContents e = {entries.flags[j], 0.0f, 0.0f, 0u, 0u};
        if (entries.dataWords) {
            const uint32_t* four = entries.dataWords + 4 * j;
            e.data0 = std::bit_cast<float>(four[0]);
            e.data1 = std::bit_cast<float>(four[1]);
            e.weightWord = four[2];
            e.velocityWord = four[3];
        }
        KFCurveKeyAttribute* attribute = nullptr;
        if (key > 0 && entries.same(*previousRun, e)) {
            attribute = previousRun;
        } else if (key > 0 && entries.same(*defaultAttribute, e)) {
            attribute = defaultAttribute;
        }
        if (attribute) {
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
        key += given;
        if (attributeRuns.Count() > 0 && attributeRuns[attributeRuns.Count() - 1].attribute == attribute) {
            attributeRuns[attributeRuns.Count() - 1].end = key;
        } else {
            attributeRuns.AppendWithinCapacity({attribute, key});
        }
    }
    if (key < keyCount && countsUsable) NoteKeysUncovered(file, key, keyCount);
    if (key != keyCount) corrupted = true;
    return key;
}

}  // namespace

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

bool KFCurve::RetrieveKeys(FbxFieldFile& file, bool defaultOnly, bool withColor) {
    // Reading is one edit whose record is dropped at the end: nobody hears of it.
    BeginKeyEdit();
    const int32_t oldCount = mKeyCount;
    SetStaticValue(static_cast<float>(file.ReadDoubleValue()));
    file.CloseReadField();
    const int32_t keyVersion = defaultOnly ? 0 : file.ReadIntField("KeyVer", 0);
    const bool keyList = keyVersion < kKeyArraysVersion;
    // Every key goes; the blocks stay for the keys about to be read. Key arrays
    // overwrite the old keys themselves, releasing their attributes as they go.
    if (defaultOnly || keyList) ReserveKeys(0, true);
    NotifyKeyChange(eKFChangeKeysRemoved, 0);
    NotifyKeyChange(eKFChangeKeysRemoved, oldCount);
    if (!defaultOnly) {
        bool checkKeys = false;
        FbxDynArray<uint8_t> flagged;
        if (!keyList) {
            checkKeys = RetrieveKeyArrays(file, keyVersion);
        } else if (RetrieveKeyList(file, keyVersion, flagged)) {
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
            flagged.Resize(mKeyCount);
            std::memset(flagged.Data() + from, 0, static_cast<size_t>(mKeyCount - from));
        }
        int64_t keptTime = INT64_MIN;
        if (checkKeys)
            ForEachKeyRecord([&](int32_t i, KFCurveKeyRecord& record) {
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
        if (keyList && keyVersion < kKeyListTangentModelVersion && mKeyCount > 0) UpgradeLegacyTangents();
        // Runs were shared while read; removed keys and upgraded tangents make
        // new neighbours.
        if ((anyFlagged || keyList) && mKeyCount > 1) ShareIdenticalAttributes(0, mKeyCount - 1);
    }
    ResetChangeRecord();
    EndKeyEdit();
    return true;
}

bool KFCurve::RetrieveKeyArrays(FbxFieldFile& file, int32_t keyVersion) {
    file.Status().Clear();
    bool corrupted = false;

    // The arrays stay valid while the curve's record is loaded: all are read
    // first, then every record is written once.
    ArrayField<int64_t> times = OpenArray(file, "KeyTime", 'l', &FbxFieldFile::ReadInt64ArrayValue);
    corrupted |= times.damaged;
    if (times.present) file.CloseReadField();
    int32_t keyCount = times.count;
    // The old keys stay in their records until the writing pass below. The records
    // are spent from the file's account as the arrays they are made from are.
    if (keyCount > 0 && (!FbxFieldReadProtocol::Spend(file, int64_t(KeyStorageGrowthBytes(keyCount))) ||
                         !GrowKeyStorage(keyCount, false))) {
        corrupted = true;
        keyCount = 0;
    }
    if (keyCount == 0) {
        ReserveKeys(0, true);
        if (corrupted) ReportCorrupted(file);
        return false;
    }

    const KeyValueArrays values = ReadKeyValueArrays(file, keyCount, corrupted);
    const float* floatValues = values.floats;
    const double* doubleValues = values.doubles;

    ArrayField<uint32_t> flags = OpenArray(file, "KeyAttrFlags", 'i', &FbxFieldFile::ReadUIntArrayValue);
    if (flags.present) {
        if (flags.count == 0) corrupted = true;
        file.CloseReadField();
    }
    const int32_t entryCount = flags.count;

    const bool dataAsFloats = file.IsBinary() || keyVersion == kKeyArraysVersion;
    const uint32_t* dataWords = ReadAttributeData(file, entryCount, dataAsFloats, corrupted);

    FbxDynArray<AttributeRun> attributeRuns;
    // Until the records take them over, each run holds one reference per key it
    // covers; memory running out before then hands them back to the pool.
    struct HeldRuns {
        const FbxDynArray<AttributeRun>& runs;
        bool handedOver = false;
        ~HeldRuns() {
            if (handedOver) return;
            int32_t start = 0;
            for (const AttributeRun& run : runs) {
                if (run.attribute && (run.attribute->referenceCount -= run.end - start) <= 0) {
                    KFCurveKeyAttributePool::Get().Release(run.attribute);
                }
                start = run.end;
            }
        }
    } heldRuns{attributeRuns};
    int32_t keysWithAttribute = 0;
    ArrayField<uint32_t> runs = OpenArray(file, "KeyAttrRefCount", 'i', &FbxFieldFile::ReadUIntArrayValue);
    if (runs.present) {
        keysWithAttribute =
            TakeAttributeRuns(file, runs, {flags.items, dataWords, entryCount, &SameAttributeContents},
                              keyCount, attributeRuns, corrupted);
        file.CloseReadField();
    }
    // The keys past the runs have no attribute; they are removed after reading.
    if (keysWithAttribute < keyCount) attributeRuns.Append({nullptr, keyCount});
    heldRuns.handedOver = true;

    // One pass writes each record whole; the old key's attribute is released
    // (once per run of keys sharing it) as its record is overwritten.
    KFCurveKeyAttributePool& pool = KFCurveKeyAttributePool::Get();
    const int32_t oldCount = mKeyCount;
    mKeyCount = keyCount;
    KFCurveKeyAttribute* oldRun = nullptr;
    int32_t oldRunLength = 0;
    const auto releaseOld = [&](const KFCurveKeyRecord& record) {
        if (record.attribute != oldRun) {
            if (oldRun && (oldRun->referenceCount -= oldRunLength) <= 0) pool.Release(oldRun);
            oldRun = record.attribute;
            oldRunLength = 0;
        }
        ++oldRunLength;
    };
    bool ordered = true;
    const auto writeKeys = [&](auto timeAt, auto valueAt) {
        int64_t previous = INT64_MIN;
        int32_t run = 0;
        const int32_t lastBlock = (keyCount - 1) / kKeysPerBlock;
        for (int32_t block = 0; block <= lastBlock; ++block) {
            KFCurveKeyRecord* records = mBlockTable[block];
            // The records are read and written once: ask for the next block early.
            if (block < lastBlock) {
                const char* next = reinterpret_cast<const char*>(mBlockTable[block + 1]);
                for (uint64_t line = 0; line < kKeyBlockBytes; line += 64) __builtin_prefetch(next + line, 1);
            }
            const int32_t first = block * kKeysPerBlock;
            const int32_t end = keyCount - first < kKeysPerBlock ? keyCount : first + kKeysPerBlock;
            for (int32_t i = first; i < end; ++i) {
                while (i >= attributeRuns[run].end) ++run;
                KFCurveKeyRecord& record = records[i - first];
                if (i < oldCount) releaseOld(record);
                const int64_t ticks = timeAt(i);
                ordered &= ticks >= previous;
                previous = ticks;
                record = {ticks, attributeRuns[run].attribute, valueAt(i)};
            }
        }
    };
    const auto withValues = [&](auto timeAt) {
        if (floatValues) {
            writeKeys(timeAt, [&](int32_t i) { return floatValues[i]; });
        } else if (doubleValues) {
            writeKeys(timeAt, [&](int32_t i) { return static_cast<float>(doubleValues[i]); });
        } else {
            writeKeys(timeAt, [](int32_t) { return 0.0f; });
        }
    };
    const int64_t* fileTimes = times.items;
    if (file.NeedsTimeConversion()) {
        withValues([&](int32_t i) { return FbxTimeValue::FromFileTicks(fileTimes[i]).Ticks(); });
    } else {
        withValues([&](int32_t i) { return fileTimes[i]; });
    }
    if (oldCount > keyCount) {
        ForEachKeyRecord(
            [&](int32_t, KFCurveKeyRecord& record) {
                releaseOld(record);
                record.attribute = nullptr;
            },
            keyCount, oldCount);
    }
    if (oldRun && (oldRun->referenceCount -= oldRunLength) <= 0) pool.Release(oldRun);
    BumpChangeStamp();
    RetrieveExtrapolation(file);
    if (corrupted) ReportCorrupted(file);
    return !ordered || keysWithAttribute < mKeyCount;
}

void KFCurve::RetrieveExtrapolation(FbxFieldFile& file) {
    const auto side = [&](const char* name, bool pre) {
        if (!file.OpenReadField(name)) return;
        if (file.EnterReadBlock()) {
            const int32_t mode = ExtrapolationMode(file.ReadCharField("Type", '0'));
            if (pre) {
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
        if (i > 0 && record->attribute == previous) {
            ++runs[runs.Count() - 1];
            continue;
        }
        previous = record->attribute;
        const KFCurveKeyAttribute& a = record->attribute ? *record->attribute : DefaultAttributeContents();
        flags.Append(a.flags);
        words.Append(std::bit_cast<uint32_t>(a.data0));
        words.Append(std::bit_cast<uint32_t>(a.data1));
        words.Append(a.WeightWord());
        words.Append(a.VelocityWord());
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
    file.BeginWriteField("KeyAttrRefCount");
    file.WriteUIntArrayValue(runs.Count(), runs.Data());
    file.EndWriteField();
}

}  // namespace vuvuvu
