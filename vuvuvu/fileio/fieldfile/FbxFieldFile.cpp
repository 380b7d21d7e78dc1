/*
 * Reads FBX files, binary or text, as blocks of named fields whose values are fetched through a
 * cursor. An open call sets up the channel, then CheckHeader settles format, version, encryption
 * and the section list, and OpenSection makes a section's root block current. From there callers
 * open a field, read its values in order, close it to move to the next occurrence, and enter or
 * leave its child block. Current block, depth, occurrence and cursor are shared state, so these
 * calls must nest properly. Decoded text arrays belong to the level they were read on and are
 * freed when it is left.
 */
#include "vuvuvu/fileio/fieldfile/FbxFieldFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxFilePath.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/base/FbxRedBlackMap.h"
#include "vuvuvu/fileio/fieldfile/FbxAsciiReader.h"
#include "vuvuvu/fileio/fieldfile/FbxCipherFileChannel.h"
#include "vuvuvu/fileio/fieldfile/FbxCrcFileChannel.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldBlock.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldValues.h"
#include "vuvuvu/fileio/fieldfile/FbxFileChannel.h"

namespace vuvuvu {

namespace {

// Both magics have 20 characters, so with the terminator they fill the 21 bytes that
// ReadBinaryHeader compares.
constexpr char kMagic[] = "Razerod FBX Binary  ";
constexpr char kMagicAlternative[] = "Vazivedu FBX Binary ";
// 21 bytes of magic, one byte that is not looked at, the byte-order flag at 22 and a four-byte
// version at 23 to 26.
constexpr int64_t kHeaderBytes = 27;
constexpr int64_t kKeyBlockBytes = 160;
// The cipher channel gets a pointer this far into the 160-byte key block, which leaves 122 bytes
// from there to the block's end.
constexpr int64_t kKeyOffset = 38;
// Taken when neither header form is recognised and the open tolerates that, as OpenFileForRead
// does. Being below 2000, it leaves mVersionAbove1999 false.
constexpr int32_t kAsciiFallbackVersion = 1000;
constexpr char kCorrupted[] = "File is corrupted: '%s'";

// Consulted for binary files; a text file is held to the major version check in CheckHeader alone.
constexpr int32_t kReadableVersions[] = {2000, 2001, 3000, 3001, 4000, 4001, 4050, 5000, 5800, 6000,
                                         6100, 7000, 7099, 7100, 7200, 7300, 7400, 7500, 7600, 7700};

// Empty arrays handed out instead of null; 16-byte aligned like decoded ones.
alignas(16) const unsigned char kEmptyArray[16] = {};

// Fills a block with what the text reader finds.
class BlockSink : public FbxAsciiBlockSink {
public:
    explicit BlockSink(FbxFieldBlock& block) : mBlock(block) {}

    // Values and child offsets go to the occurrence started last. mValues is null until then, so
    // the parser has to report an occurrence before anything that belongs to it.
    void StartOccurrence(const char* name, int64_t) override {
        mValues = mBlock.AddFieldGroup(name)->LastAdded();
    }
    void AppendValue(const char* text, int64_t) override { mValues->AddText(text); }
    void SetChildOffset(int64_t offset) override { mValues->SetChildOffset(offset); }

private:
    FbxFieldBlock& mBlock;
    FbxFieldValues* mValues = nullptr;
};

// "%d-%d-%d %d:%d:%d:%d"; fields that do not parse keep their value.
void ParseCreationTime(const char* text, int32_t time[7]) {
    // The separator expected after each number. "2024-3-5 10:20:30:400" fills all seven parts,
    // while "2024-3" sets the first two and returns at the missing '-', leaving the other five as
    // they were.
    static const char kAfter[7] = {'-', '-', ' ', ':', ':', ':', '\0'};
    const char* at = text;
    for (int k = 0; k < 7; ++k) {
        char* end = nullptr;
        long value = std::strtol(at, &end, 10);
        // strtol moved nowhere, so there is no number here and the rest of the text cannot be
        // lined up with the remaining parts.
        if (end == at) return;
        // long may be wider than 32 bits, so the value is clamped before it is narrowed.
        time[k] = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
        at = end;
        if (k == 6) return;
        // The blank between date and time matches a run of white space of whatever length, even
        // none; the other separators must match exactly one character.
        if (kAfter[k] == ' ') {
            while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r' || *at == '\v' || *at == '\f')
                ++at;
        } else if (*at++ != kAfter[k]) {
            return;
        }
    }
}

// Takes the one field of an array block, converting values as they come. The buffer
// grows with the elements actually there, up to the claimed count, so a count that
// the text does not back costs no memory.
class ArraySink : public FbxAsciiBlockSink {
public:
    // A claim of a million elements thus starts with room for 1024, and more is allocated as
    // values really arrive.
    static constexpr int32_t kFirstElements = 1024;

    ArraySink(int32_t expected, int32_t elementSize, void (*convert)(const char*, void*))
        : mExpected(expected), mElementSize(elementSize), mConvert(convert) {}
    ArraySink(const ArraySink&) = delete;
    ArraySink& operator=(const ArraySink&) = delete;

    void StartOccurrence(const char*, int64_t) override { ++mOccurrences; }
    // Values beyond the claimed count are counted but not stored, so nothing is written past the
    // buffer and Take still sees that the counts differ. The counter stops at INT32_MAX instead of
    // overflowing.
    void AppendValue(const char* text, int64_t) override {
        if (mCount < mExpected) {
            if (mCount == mCapacity) Grow();
            mConvert(text, mOut.get() + int64_t(mCount) * mElementSize);
        }
        if (mCount < INT32_MAX) ++mCount;
    }
    void SetChildOffset(int64_t) override {}

    // The elements, given up to the caller, when the block held one field of exactly
    // the claimed count; null otherwise.
    FbxOwnedBlock<void> Take() {
        if (mOccurrences != 1 || mCount != mExpected) return nullptr;
        return FbxOwnedBlock<void>(mOut.release());
    }

private:
    void Grow() {
        // Doubles the room but ends exactly at the claimed count: for 5000 elements the steps are
        // 1024, 2048, 4096, 5000. Comparing with half the claim first also keeps the doubling from
        // overflowing.
        int32_t capacity = mCapacity == 0              ? std::min(mExpected, kFirstElements)
                           : mCapacity > mExpected / 2 ? mExpected
                                                       : mCapacity * 2;
        // mOut still holds the old block while the reallocation runs. Afterwards that pointer is
        // spent, so it is released rather than freed, which would free it a second time.
        void* grown =
            FbxReallocMemory(mOut.get(), size_t(FbxCheckedSize(uint64_t(capacity), uint64_t(mElementSize))));
        (void)mOut.release();  // moved into the grown block
        mOut.reset(static_cast<char*>(grown));
        mCapacity = capacity;
    }

    // Held as char so that a slot is found by byte arithmetic; Take hands it over untyped.
    FbxOwnedBlock<char> mOut;
    int32_t mCapacity = 0;
    int32_t mExpected;
    int32_t mElementSize;
    void (*mConvert)(const char* text, void* slot);
    int32_t mOccurrences = 0;
    int32_t mCount = 0;
};

// Array elements convert from their texts by the rules of the matching getter.
template <typename T, T (*FromText)(const char*)>
void ConvertInto(const char* text, void* slot) {
    // The slot is raw memory inside the sink's buffer, so the value is copied in by bytes. The
    // caller's element size must equal sizeof(T), since the sink spaces its slots by that size.
    T value = FromText(text);
    std::memcpy(slot, &value, sizeof(T));
}

// Goes through the int conversion, so a text such as "2" counts as true as well.
bool BoolFromText(const char* text) {
    return FbxFieldValues::IntFromText(text) != 0;
}

// "*N" with N above 0; -1 otherwise.
int32_t AsciiArrayCount(const char* text) {
    // "*12" gives 12, while "12", "*" and "*0" give -1. A number too large for long long saturates
    // in strtoll and so fails the INT32_MAX test too.
    if (!text || text[0] != '*') return -1;
    char* end = nullptr;
    long long count = std::strtoll(text + 1, &end, 10);
    if (end == text + 1 || count <= 0 || count > INT32_MAX) return -1;
    return int32_t(count);
}

}  // namespace

// ---------------------------------------------------------------- summary

FbxFileHeaderSummary::~FbxFileHeaderSummary() = default;

// CheckHeader clears just the two valid flags and the binary flag, so a summary used for a second
// open can keep older values, such as the creator, unless this is called in between.
void FbxFileHeaderSummary::Reset() {
    cameraResolution = FbxCameraResolution();
    fbxVersion = 0;
    creationStampValid = false;
    year = month = day = hour = minute = second = millisecond = 0;
    creator = "";
    ioPlugin = ple = binary = false;
}

// ReadHeaderExtension calls this last, with the header block still current, so more header fields
// can be read by name here. Its result becomes that of the header: false makes the open fail.
bool FbxFileHeaderSummary::ReadExtra(FbxFieldFile&) {
    return true;
}

// ---------------------------------------------------------------- life

FbxFieldFile::FbxFieldFile(FbxRecordWidth width, FbxErrorState& status) : mStatus(status), mWidth(width) {
    // The status belongs to the caller and is held by reference, so creating a field file wipes
    // what it held before.
    mStatus.Clear();
}

// Levels are entered and left in order, so the arrays are in order of depth and a
// level is dropped from the end; the index finds an occurrence's array.
struct FbxFieldFile::AsciiArrays {
    struct Entry {
        // Serves as the key of the index. It points into a loaded block, so the entry has to go
        // before that block is freed.
        const FbxFieldValues* owner;
        // The value of mDepth when the array was decoded; DropLevel selects by it.
        int32_t depth;
        void* data;  // freed when the level is dropped
        // What was charged to the decode budget for this array, given back when it is dropped or
        // replaced.
        int64_t bytes;
    };
    FbxDynArray<Entry> entries;
    // Maps an occurrence to its position in entries. Positions stay valid because entries are
    // removed from the end.
    FbxRedBlackMap<const FbxFieldValues*, int32_t> index;
};

FbxFieldFile::~FbxFieldFile() {
    Close();
}

// Returns what was learned from a file to its defaults. The status, the context, the decode
// budget, mMediaExtracted and settings such as the cache size are left alone, so they outlive a
// Close.
void FbxFieldFile::ResetState() {
    mVersionAbove1999 = mBinary = mByteSwapped = mEncrypted = false;
    mVersion = 7700;
    mFolder = mFileName = mFullPath = "";
    mSections.Resize(0);
    mCurrentSection = -1;
    mNodeIdPending = false;
    mNodeId.Resize(0);
    mTimeCodeDefinition = kDefaultTimeCodeDefinition;
    for (int32_t& part : mCreationTime) part = 0;
    FbxDelete(mExtents);
    mExtents = nullptr;
}

// Closes whatever was open and starts with one plain channel that is both root and current. The
// two part ways once CheckHeader puts a cipher channel on top.
void FbxFieldFile::ResetForOpen() {
    Close();
    mRootChannel = FbxNew<FbxFileChannel>();
    mCurrentChannel = mRootChannel;
    mMediaExtracted = false;
}

// Returns false so that a failing function can set the status and leave in one statement.
bool FbxFieldFile::Corrupted() {
    mStatus.SetCodeAndMessage(eFbxInvalidFile, kCorrupted, mFileName.Text());
    return false;
}

// Also works with nothing open, since the destructor and ResetForOpen call it in whatever state
// the object is. Data and size are left untouched when the root channel is not open.
bool FbxFieldFile::Close(void** data, uint64_t* size) {
    if (mRootChannel && mRootChannel->RootIsOpen()) {
        CloseSection();
        // The buffer is fetched while the channel is still open, because closing comes next.
        if (data && size) mRootChannel->GetMemoryBuffer(data, size);
        mCurrentChannel->Close();
    }
    // Blocks hold a pointer to the channel, so they go before it. The kept block goes after this
    // call, which still compares it with the section root and rewinds it.
    FreeSectionBlocks();
    FbxDelete(mKeptBlock);
    mKeptBlock = nullptr;
    // The current channel owns whatever lies below it.
    FbxDelete(mCurrentChannel);
    mCurrentChannel = nullptr;
    mRootChannel = nullptr;
    ResetState();
    return true;
}

// ---------------------------------------------------------------- opening

bool FbxFieldFile::FinishOpen(bool opened, bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                              FbxFileHeaderSummary* summary) {
    // The open function has already put its own message into the status.
    if (!opened) return false;
    if (CheckHeader(failWhenUnrecognised, checkCrc, openFirstSection, summary)) return true;
    // A failed open leaves the status set and nothing open.
    CloseSection();
    // The channels are closed but stay allocated until the next open or Close. The version and
    // section list also remain, so SectionVersion(0) can still report the version of a file
    // refused as unsupported.
    if (mCurrentChannel) mCurrentChannel->Close();
    return false;
}

// If a folder with the path's name but the extension .fbd exists, the project inside it is opened
// instead of the path itself; otherwise the path is opened as a single file.
bool FbxFieldFile::OpenProject(const char* path, void* context, bool checkCrc, bool openFirstSection,
                               FbxFileHeaderSummary* summary) {
    ResetForOpen();
    mContext = context;
    const char* given = path ? path : "";
    FbxCharString projectFolder = FbxFilePath::SwapExtension(given, ".fbd");
    bool opened = false;
    if (given[0] != '\0' && FbxFilePath::FolderExists(projectFolder.Text())) {
        mFolder = projectFolder;
        mFileName = "Project";
        // The text form is tried first. The extension does not settle the format, which
        // CheckHeader finds from the content. If both fail, the error names the .bin path, the
        // last one tried.
        for (const char* extension : {".txt", ".bin"}) {
            mFullPath = FbxFilePath::Combine(mFolder.Text(), "Project", false);
            mFullPath.AppendText(extension);
            opened = mRootChannel->Open(mFullPath.Text(), FbxOpenMode::eRead, true, mCacheSizeKb);
            if (opened) break;
        }
    } else {
        mFolder = FbxFilePath::FolderPart(given);
        mFileName = FbxFilePath::FileNamePart(given, true);
        mFullPath = given;
        opened = mRootChannel->Open(mFullPath.Text(), FbxOpenMode::eRead, true, mCacheSizeKb);
    }
    if (!opened) mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open file '%s'", mFullPath.Text());
    return FinishOpen(opened, true, checkCrc, openFirstSection, summary);
}

// Unlike OpenProject this looks for no project folder, and a file with no recognisable header is
// accepted as text of the fallback version instead of being refused.
bool FbxFieldFile::OpenFileForRead(const char* path, void* context, bool checkCrc, bool openFirstSection,
                                   FbxFileHeaderSummary* summary) {
    ResetForOpen();
    mContext = context;
    const char* given = path ? path : "";
    mFolder = FbxFilePath::FolderPart(given);
    mFileName = FbxFilePath::FileNamePart(given, true);
    mFullPath = FbxFilePath::Combine(mFolder.Text(), mFileName.Text(), false);
    bool opened = mRootChannel->Open(mFullPath.Text(), FbxOpenMode::eRead, true, mCacheSizeKb);
    if (!opened) mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open file '%s'", mFullPath.Text());
    return FinishOpen(opened, false, checkCrc, openFirstSection, summary);
}

// Reads from a disk file the caller supplies. The header is expected at the file's current
// position, as CheckHeader starts from Tell and not from 0.
bool FbxFieldFile::OpenFile(FbxDiskFile* file, void* context, bool checkCrc, bool openFirstSection,
                            FbxFileHeaderSummary* summary) {
    ResetForOpen();
    mContext = context;
    if (file) {
        mFullPath = file->OpenPath();
        mFolder = FbxFilePath::FolderPart(mFullPath.Text());
        mFileName = FbxFilePath::FileNamePart(mFullPath.Text(), true);
    }
    FbxOpenMode mode = file ? file->OpenMode() : FbxOpenMode::eNone;
    // A file already open in some other mode is refused before it is attached, so the channel
    // never gets hold of it.
    if (file && file->IsOpen() && mode != FbxOpenMode::eRead && mode != FbxOpenMode::eCreate &&
        mode != FbxOpenMode::eCreateReadWrite && mode != FbxOpenMode::eAppend) {
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    mRootChannel->Attach(file);
    bool opened = mRootChannel->RootIsOpen();
    if (!opened) mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open file '%s'", mFullPath.Text());
    return FinishOpen(opened, true, checkCrc, openFirstSection, summary);
}

// A stream has no path, so mFileName stays as ResetState left it and later error messages cannot
// name the source.
bool FbxFieldFile::OpenStream(FbxUserStream* stream, void* streamData, void* context, bool checkCrc,
                              bool openFirstSection, FbxFileHeaderSummary* summary) {
    ResetForOpen();
    mContext = context;
    bool opened = mRootChannel->OpenStream(stream, streamData, "rb");
    if (!opened) {
        // The pointers are narrowed to unsigned to fit %x, so on a 64-bit platform the message
        // shows their low part.
        mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open stream %x with data %x",
                                  unsigned(reinterpret_cast<uintptr_t>(stream)),
                                  unsigned(reinterpret_cast<uintptr_t>(streamData)));
    }
    return FinishOpen(opened, true, checkCrc, openFirstSection, summary);
}

// Moves the channel up to 27 bytes ahead even when it fails; CheckHeader seeks back before it
// tries the text header. The byte order and version are untouched on failure.
bool FbxFieldFile::ReadBinaryHeader(int32_t& version) {
    unsigned char header[kHeaderBytes];
    if (mCurrentChannel->Read(header, sizeof header) != sizeof header) return false;
    // The magic is compared as text: its terminator is the 21st byte.
    char text[21];
    std::memcpy(text, header, 21);
    // A nonzero 21st byte becomes 0x7f, where both magics have their terminator, so the comparison
    // of 21 bytes fails.
    text[20] = text[20] == '\0' ? '\0' : '\x7f';
    if (std::memcmp(text, kMagic, 21) != 0 && std::memcmp(text, kMagicAlternative, 21) != 0) return false;
    // Has to be known before the next line, since the version itself is stored in this byte order.
    mByteSwapped = header[22] != 0;
    version = int32_t(FbxFieldBlock::LoadRecordField(header + 23, 4, mByteSwapped));
    return true;
}

// An exact match, not a range: 7450 passes the record width check with either width but is not
// listed, so a binary file of that version is refused.
bool FbxFieldFile::IsReadableVersion(int32_t version) const {
    for (int32_t readable : kReadableVersions) {
        if (readable == version) return true;
    }
    return false;
}

// The order matters: format and version first, then the decode budget, then the header extension
// that needs both, then the version verdict, and last the cipher, through which the sections are
// found.
bool FbxFieldFile::CheckHeader(bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                               FbxFileHeaderSummary* summary) {
    // Cleared before the first return, so a failed open cannot leave flags set by an earlier one.
    if (summary) {
        summary->cameraResolution.valid = false;
        summary->creationStampValid = false;
        summary->binary = false;
    }
    if (!mCurrentChannel) return false;
    const int64_t begin = mCurrentChannel->Tell();
    int32_t version = 0;
    mByteSwapped = false;
    if (ReadBinaryHeader(version)) {
        mBinary = true;
    } else {
        mCurrentChannel->Seek(begin);
        mBinary = false;
        if (!FbxCheckAsciiHeader(mCurrentChannel, version)) {
            if (failWhenUnrecognised) {
                mStatus.SetCodeAndMessage(eFbxUnknownError, kCorrupted, mFileName.Text());
                return false;
            }
            version = kAsciiFallbackVersion;
        }
    }
    if (summary) summary->binary = mBinary;
    // ReadHeaderExtension overwrites this with the FBXVersion field, and the comparison after that
    // call rejects a file whose two versions differ. An extension without the field yields 0 and
    // is rejected too. With no extension the value stands.
    mVersion = version;

    // Versions 7401 to 7499 fit either width.
    if ((version <= 7400 && mWidth == FbxRecordWidth::eWide) ||
        (version >= 7500 && mWidth == FbxRecordWidth::eNarrow))
        return Corrupted();
    mVersionAbove1999 = version >= 2000;
    FbxDelete(mExtents);
    // A channel that reports a negative size counts as 0 bytes, which leaves the derived budget at
    // its base amount.
    const int64_t fileSize = std::max<int64_t>(mCurrentChannel->GetSize(), 0);
    mExtents = mBinary ? nullptr : FbxNew<FbxAsciiBlockExtents>(fileSize);
    // A positive setting is used as it is; otherwise the limit grows with the file size. It is set
    // before the header extension is read, because that block already draws on the budget.
    int64_t budget = mDecodeBudgetSetting;
    if (budget <= 0) {
        // The division tells whether the product plus the base would pass INT64_MAX without
        // computing it; in that case the limit saturates.
        budget = fileSize > (INT64_MAX - kDecodeBudgetBase) / kDecodeBudgetPerFileByte
                     ? INT64_MAX
                     : fileSize * kDecodeBudgetPerFileByte + kDecodeBudgetBase;
    }
    mDecodeBudget.SetLimit(budget);

    int64_t after = mCurrentChannel->Tell();
    bool found = false;
    if (!ReadHeaderExtension(summary, after, found)) return false;
    if (mVersion != version) return Corrupted();

    // A binary file continues behind its header extension, or right behind the 27 header bytes if
    // it has none. A text file goes back to the start, so its header extension is part of its
    // first section.
    mCurrentChannel->Seek(mBinary && found ? after : mBinary ? kHeaderBytes + begin : begin);
    int32_t major, minor, revision;
    SplitVersion(version, major, minor, revision);
    // Judged after the extension was read, so a summary is filled in even for a file that is then
    // refused. Major version 7 also needs mVersion7Mode to be on.
    if (major > 7 || (major == 7 && !mVersion7Mode) || (mBinary && !IsReadableVersion(version))) {
        mStatus.SetCodeAndMessage(eFbxUnsupportedFileVersion,
                                  "FBX file version %d.%d.%d is not supported in this product", major, minor,
                                  revision);
        // Records the refused version as the sole section, so that callers can ask for it after
        // the failure.
        mSections.Resize(0);
        mSections.Append(FbxFieldSection{mCurrentChannel->Tell(), version});
        return false;
    }

    // The key block lies in plain form ahead of the enciphered bytes, so it is read before the
    // cipher channel is put in place.
    if (mBinary && mEncrypted) {
        if (checkCrc && !CheckCrc()) return false;
        unsigned char keyBlock[kKeyBlockBytes];
        if (mCurrentChannel->Read(keyBlock, sizeof keyBlock) != sizeof keyBlock) return Corrupted();
        int64_t cipherStart = mCurrentChannel->Tell();
        // The cipher channel sits on the plain one and becomes current, so later reads pass
        // through it. mRootChannel still points to the bottom channel.
        mCurrentChannel = FbxNew<FbxCipherFileChannel>(keyBlock + kKeyOffset, cipherStart, mCurrentChannel,
                                                       FbxChannelState::eReading, true);
    }

    int64_t firstStart = mCurrentChannel->Tell();
    if (mBinary) {
        // Runs on the current channel, so for an encrypted file the section offsets are positions
        // in the cipher channel.
        FbxFindSections(*mCurrentChannel, firstStart, version, mByteSwapped, mSections);
    } else {
        mSections.Resize(0);
        mSections.Append(FbxFieldSection{firstStart, version});
    }
    return openFirstSection ? OpenSection(0) : true;
}

bool FbxFieldFile::FindBinaryHeaderExtension(int64_t start, int64_t& childOffset, int64_t& childEnd,
                                             int64_t& after) {
    // A record starts with three numbers (its end, a value count not needed here, the bytes its
    // values take) and one byte for the length of its name. That makes 13 bytes with four-byte
    // fields and 25 with eight-byte ones.
    const int fieldBytes = FbxRecordFieldBytes(mWidth);
    const int64_t headerBytes = 3 * fieldBytes + 1;
    unsigned char header[25];
    // The length is a single byte, at most 255, so the name and its terminator fit.
    char name[256];
    childOffset = childEnd = after = 0;
    if (mCurrentChannel->Seek(start) != 0) return false;
    if (mCurrentChannel->Read(header, uint64_t(headerBytes)) != uint64_t(headerBytes)) return false;
    uint64_t end = FbxFieldBlock::LoadRecordField(header, fieldBytes, mByteSwapped);
    uint64_t valueBytes = FbxFieldBlock::LoadRecordField(header + 2 * fieldBytes, fieldBytes, mByteSwapped);
    int nameLength = header[3 * fieldBytes];
    // A record with end 0 is a null record and has nothing to search.
    if (end == 0) return false;
    if (mCurrentChannel->Read(name, uint64_t(nameLength)) != uint64_t(nameLength)) return false;
    name[nameLength] = '\0';
    if (std::strcmp(name, "FBXHeaderExtension") != 0) return false;

    const int64_t fileSize = mCurrentChannel->GetSize();
    int64_t valuesEnd = start + headerBytes + nameLength;
    // The size of end is tested first, as the casts after it rely on it fitting int64_t. The upper
    // bound is skipped when the channel reports no positive size.
    if (end > uint64_t(INT64_MAX) || int64_t(end) < valuesEnd || (fileSize > 0 && int64_t(end) > fileSize) ||
        valueBytes > uint64_t(int64_t(end) - valuesEnd)) {
        childOffset = -1;  // present but unreadable
        return true;
    }
    valuesEnd += int64_t(valueBytes);
    // With four-byte fields and a start at 27, the 13 header bytes and 18 name bytes put valuesEnd
    // at 58; if no values follow, the children begin there. A record that ends at that point has
    // none and gets -1, which ReadHeaderExtension treats as corrupted.
    childOffset = valuesEnd < int64_t(end) ? valuesEnd : -1;
    childEnd = int64_t(end);
    after = int64_t(end);
    // A null record may follow; it is stepped over only when it is there.
    unsigned char null[25];
    const int64_t nullBytes = headerBytes;
    // At the end of the file this read comes up short, and the extension's own end stays the place
    // to continue.
    if (mCurrentChannel->Seek(after) == 0 &&
        mCurrentChannel->Read(null, uint64_t(nullBytes)) == uint64_t(nullBytes)) {
        bool allZero = true;
        for (int64_t k = 0; k < nullBytes; ++k) allZero = allZero && null[k] == 0;
        if (allZero) after += nullBytes;
    }
    return true;
}

// True without an extension too, since it is optional; found tells the caller which case it was.
// An extension that is present but cannot be loaded fails the open.
bool FbxFieldFile::ReadHeaderExtension(FbxFileHeaderSummary* summary, int64_t& after, bool& found) {
    const int64_t start = mCurrentChannel->Tell();
    int64_t childOffset = -1;
    int64_t childEnd = 0;
    if (mBinary) {
        found = FindBinaryHeaderExtension(start, childOffset, childEnd, after);
    } else {
        found = FbxFindAsciiSection(mCurrentChannel, start, "FBXHeaderExtension", mExtents, childOffset);
    }
    if (!found) return true;

    FbxFieldBlock* block = nullptr;
    // For text files childEnd is still 0 here, since FbxFindAsciiSection gives just the start of
    // the children.
    if (childOffset > 0) {
        block = FbxNew<FbxFieldBlock>(mCurrentChannel, childOffset, mBinary, mByteSwapped, mWidth);
        block->LimitTo(childEnd);
        block->SetDecodeBudget(&mDecodeBudget);
    }
    if (!block || !LoadBlock(block, 1)) {
        FbxDelete(block);
        return Corrupted();
    }
    // No section is open yet, so the block is made current by hand and the usual readers by name
    // work on it. The end of the function undoes this.
    mCurrentBlock = block;
    mDepth = 1;
    bool result = true;

    // Decides which parts are read: above 1000 the camera resolution, above 1001 the time stamp
    // and creator, above 1002 the other flags, above 1003 the time code definition. Version 1003
    // thus reads the flags but keeps the default time code definition.
    int32_t headerVersion = ReadIntField("FBXHeaderVersion", 0);
    mVersion = ReadIntField("FBXVersion", 0);
    if (summary) summary->fbxVersion = mVersion;
    if (mBinary) {
        int32_t encryption = ReadIntField("EncryptionType", 0);
        if (encryption == 1) {
            mEncrypted = true;
        } else if (encryption != 0) {
            // The failure is noted, not returned at once, so that the block is still taken down at
            // the end. ReadExtra is skipped in this case.
            mStatus.SetCodeAndMessage(eFbxUnknownError, "Encryption type is not supported");
            result = false;
        }
    }
    if (summary && headerVersion > 1000 && OpenReadField("CurrentCameraResolution")) {
        if (EnterReadBlock()) {
            FbxCameraResolution& camera = summary->cameraResolution;
            camera.cameraName = ReadStringField("CameraName", "");
            camera.resolutionMode = ReadStringField("CameraResolutionMode", "");
            camera.width = ReadDoubleField("CameraResolutionW", 0.0);
            camera.height = ReadDoubleField("CameraResolutionH", 0.0);
            camera.valid = true;
            LeaveReadBlock();
        }
        CloseReadField();
    }
    if (summary && headerVersion > 1001) {
        if (OpenReadField("CreationTimeStamp")) {
            if (EnterReadBlock()) {
                // An older stamp is ignored, and creationStampValid stays false so that the date
                // fields are not mistaken for read ones.
                if (ReadIntField("Version", 0) > 999) {
                    summary->creationStampValid = true;
                    summary->year = ReadIntField("Year", 0);
                    summary->month = ReadIntField("Month", 0);
                    summary->day = ReadIntField("Day", 0);
                    summary->hour = ReadIntField("Hour", 0);
                    summary->minute = ReadIntField("Minute", 0);
                    summary->second = ReadIntField("Second", 0);
                    summary->millisecond = ReadIntField("Millisecond", 0);
                }
                LeaveReadBlock();
            }
            CloseReadField();
        }
        summary->creator = ReadStringField("Creator", "");
    }
    // The time-code definition decides how every time of the file reads, so it is taken
    // whether or not the caller asked for a summary.
    if (headerVersion > 1002 && OpenReadField("OtherFlags")) {
        if (EnterReadBlock()) {
            if (summary) {
                summary->ple = ReadIntField("FlagPLE", 0) == 1;
                summary->ioPlugin = ReadIntField("FlagIOPlugin", 0) == 1;
            }
            if (headerVersion > 1003) mTimeCodeDefinition = ReadIntField("TCDefinition", 0);
            LeaveReadBlock();
        }
        CloseReadField();
    }
    if (result && summary) result = summary->ReadExtra(*this);

    // Arrays that ReadExtra may have decoded are keyed by occurrences of this block, so they are
    // dropped before it is deleted.
    DropLevel(0);
    mCurrentBlock = nullptr;
    mDepth = 0;
    FbxDelete(block);
    return result;
}

// ---------------------------------------------------------------- sections

bool FbxFieldFile::LoadBlock(FbxFieldBlock* block, int32_t depth) {
    // Entered blocks are freed as one recursive chain, so a binary file may nest no
    // deeper than a text file: a deeper walk would exhaust the stack.
    if (depth > kFbxAsciiMaxBlockDepth) return false;
    // A binary block can fail to load. The text parser returns no result that is looked at, so a
    // text block counts as loaded with whatever reached the sink.
    if (block->IsBinary()) return block->Load();
    BlockSink sink(*block);
    FbxLoadAsciiBlock(block->Channel(), block->Start(), depth, mExtents, sink);
    return true;
}

int32_t FbxFieldFile::CurrentSectionVersion() const {
    return SectionVersion(mCurrentSection);
}

// The sections beyond the first, so 0 for a file with one section and also before the section list
// is filled.
int32_t FbxFieldFile::ExtraSectionCount() const {
    return mSections.Count() > 1 ? mSections.Count() - 1 : 0;
}

// CurrentSectionVersion passes -1 while no section is open, and that falls out of range and gives
// 0.
int32_t FbxFieldFile::SectionVersion(int32_t index) const {
    return index >= 0 && index < mSections.Count() ? mSections[index].version : 0;
}

// 7400 gives 7, 4, 0 and 7099 gives 7, 0, 99.
void FbxFieldFile::SplitVersion(int32_t version, int32_t& major, int32_t& minor, int32_t& revision) {
    major = version / 1000;
    minor = version % 1000 / 100;
    revision = version % 100;
}

// One section can be open at a time: while one is, this returns false and leaves the status alone,
// so CloseSection must come first.
bool FbxFieldFile::OpenSection(int32_t n) {
    if (mCurrentSection >= 0) return false;
    if (n < 0 || n >= mSections.Count()) {
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    // Set before loading because CheckSectionIdentity needs to know whether this is the last
    // section.
    mCurrentSection = n;
    FbxFieldBlock* block;
    // The first section is parsed once and its root block kept, so opening it again just rewinds
    // it. The identity check, and the warning it may add, is not repeated then.
    if (n == 0 && mKeptBlock) {
        block = mKeptBlock;
        block->Rewind();
    } else {
        block = FbxNew<FbxFieldBlock>(mCurrentChannel, mSections[n].start, mBinary, mByteSwapped, mWidth);
        // A record list running past its section would read every later section too.
        block->LimitTo(mSections[n].end);
        block->SetDecodeBudget(&mDecodeBudget);
        if (!LoadBlock(block, 0)) {
            // The block is not yet the section root, so CloseSection would not free it.
            FbxDelete(block);
            CloseSection();
            return Corrupted();
        }
        // Needed already here, since CheckSectionIdentity looks for its fields in the section
        // root.
        mSectionRoot = block;
        // Right after loading, the channel stands behind the section's null record.
        if (mBinary) CheckSectionIdentity();
        if (n == 0) mKeptBlock = block;
    }
    mSectionRoot = block;
    mCurrentBlock = block;
    mDepth = 0;
    // Done for the kept block as well, because CloseSection forgets the node id. After a section
    // is opened again, CheckNodeId has to be passed again.
    if (mBinary) ReadNodeId();
    return true;
}

void FbxFieldFile::KeepAsciiArray(const FbxFieldValues* owner, FbxOwnedBlock<void> data, int64_t bytes) {
    if (!mAsciiArrays) mAsciiArrays = FbxMakeOwned<AsciiArrays>();
    FbxDynArray<AsciiArrays::Entry>& entries = mAsciiArrays->entries;
    // The occurrence was decoded before, so its array is replaced in place and the old charge
    // returned. A pointer handed out by the earlier read is invalid from here on.
    if (auto* known = mAsciiArrays->index.Find(owner)) {
        AsciiArrays::Entry& entry = entries[known->value];
        FbxFreeMemory(entry.data);
        mDecodeBudget.Give(entry.bytes);
        entry.data = data.release();
        entry.bytes = bytes;
        return;
    }
    // Room first and the index next, so the append cannot fail once the index knows it.
    if (entries.Count() == entries.Capacity()) entries.Reserve(std::max(8, entries.Capacity() * 2));
    mAsciiArrays->index.Insert(owner, entries.Count());
    entries.Append(AsciiArrays::Entry{owner, mDepth, data.release(), bytes});
}

// Frees the arrays read at this depth or deeper and returns their bytes to the budget. With
// entries at depths 0, 1, 1, 2, DropLevel(1) keeps the first; DropLevel(0) empties the list.
void FbxFieldFile::DropLevel(int32_t depth) {
    if (!mAsciiArrays) return;
    FbxDynArray<AsciiArrays::Entry>& entries = mAsciiArrays->entries;
    int32_t count = entries.Count();
    for (; count > 0 && entries[count - 1].depth >= depth; --count) {
        FbxFreeMemory(entries[count - 1].data);
        mDecodeBudget.Give(entries[count - 1].bytes);
        mAsciiArrays->index.Remove(entries[count - 1].owner);
    }
    entries.Resize(count, true);
}

// Arrays go first, since their keys point into the blocks. The kept block of the first section is
// rewound instead of deleted, and ends its life in Close.
void FbxFieldFile::FreeSectionBlocks() {
    DropLevel(0);
    if (mSectionRoot && mSectionRoot != mKeptBlock) FbxDelete(mSectionRoot);
    if (mKeptBlock) mKeptBlock->Rewind();
    mSectionRoot = nullptr;
    mCurrentBlock = nullptr;
    mDepth = 0;
}

// May be called with no section open, as FinishOpen does after a header that failed early.
void FbxFieldFile::CloseSection() {
    FreeSectionBlocks();
    mCurrentSection = -1;
    mNodeIdPending = false;
    mNodeId.Resize(0);
}

// Looks for a FileId, or a Source text in its place, and a CreationTime, and compares them with
// the footer behind the section. The outcome does not stop the section from opening.
void FbxFieldFile::CheckSectionIdentity() {
    FbxFieldBlock* block = mSectionRoot;
    const bool byteSwapped = block->IsByteSwapped();
    unsigned char identity[FbxSectionIdentity::kBytes] = {};
    bool hasIdentity = false;
    if (FbxFieldGroup* group = block->FindGroup("FileId")) {
        if (FbxFieldValues* values = group->At(0)) {
            int32_t length = 0;
            bool complete = true;
            const void* bytes = values->BinaryAt(0, length, complete, byteSwapped);
            // A FileId of another length does not count as an identity, and Source is not
            // consulted then, since that branch needs the FileId group to be absent.
            if (bytes && length == FbxSectionIdentity::kBytes) {
                std::memcpy(identity, bytes, sizeof identity);
                hasIdentity = true;
            }
        }
    } else if (FbxFieldGroup* source = block->FindGroup("Source")) {
        if (FbxFieldValues* values = source->At(0)) {
            const char* text = values->StringAt(0, byteSwapped);
            // A longer text is cut at kBytes and a shorter one leaves zeros behind it.
            for (size_t k = 0; k < sizeof identity && text[k] != '\0'; ++k) identity[k] = uint8_t(text[k]);
            hasIdentity = true;
        }
    }
    bool hasTime = false;
    for (int32_t& part : mCreationTime) part = 0;
    if (FbxFieldGroup* group = block->FindGroup("CreationTime")) {
        if (FbxFieldValues* values = group->At(0)) {
            ParseCreationTime(values->StringAt(0, byteSwapped), mCreationTime);
            hasTime = true;
        }
    }

    unsigned char footer[FbxSectionIdentity::kBytes];
    // The footer is only peeked at: the channel is put back to where loading left it.
    int64_t position = mCurrentChannel->Tell();
    uint64_t got = mCurrentChannel->Read(footer, sizeof footer);
    mCurrentChannel->Seek(position);

    bool passed;
    // An identity needs the time, a whole footer and a match. With neither identity nor time, a
    // section passes if others follow it or if nothing at all can be read behind it. A time
    // without an identity does not pass.
    if (hasIdentity) {
        char timeText[FbxSectionIdentity::kBytes + 1];
        FbxSectionIdentity::CompactTimeText(mCreationTime, timeText);
        passed =
            hasTime && got == sizeof footer && FbxSectionIdentity::FooterMatches(identity, footer, timeText);
    } else if (!hasTime) {
        passed = mCurrentSection != mSections.Count() - 1 || got == 0;
    } else {
        passed = false;
    }
    if (passed) return;
    // Other writers cannot know our identity constants, so a mismatch is only noted: a
    // warning in the history, the code left as it was.
    FbxErrorState warning;
    warning.SetKeepHistory(true);
    warning.SetCodeAndMessage(eFbxSuccess, "Section %d of '%s' has no identity of ours", mCurrentSection,
                              mFileName.Text());
    mStatus.Merge(warning);
}

// Notes whether the section carries a node id under either of two names, and keeps its scrambled
// bytes for CheckNodeId.
void FbxFieldFile::ReadNodeId() {
    mNodeIdPending = false;
    mNodeId.Resize(0);
    FbxFieldGroup* group = mSectionRoot->FindGroup("NodeId");
    if (!group) group = mSectionRoot->FindGroup("Param2a");
    FbxFieldValues* values = group ? group->At(0) : nullptr;
    if (!values) return;
    // Set before the value is examined. A value of another type than 'S' therefore still leaves
    // the check pending, with no bytes stored, so a password of nonzero length cannot match.
    mNodeIdPending = true;
    if (values->TypeCodeAt(0) != 'S') return;
    // Taken as bytes, not as a text: a scrambled byte may well be 0.
    int32_t length = 0;
    bool complete = true;
    const void* bytes = values->BinaryAt(0, length, complete, mSectionRoot->IsByteSwapped());
    if (!bytes || length <= 0) return;
    mNodeId.Resize(length);
    std::memcpy(mNodeId.Data(), bytes, size_t(length));
}

// True at once when no node id is pending. A wrong password leaves everything as it was, so the
// caller may try another.
bool FbxFieldFile::CheckNodeId(const char* password) {
    if (!mNodeIdPending) return true;
    const char* wanted = password ? password : "";
    const int32_t length = mNodeId.Count();
    // The lengths are compared first, so the comparison of bytes below stays inside both buffers.
    bool equal = int64_t(std::strlen(wanted)) == length;
    if (equal && length > 0) {
        FbxDynArray<char> plain;
        plain.Resize(length);
        // Works on a copy, since unscrambling changes the bytes in place and mNodeId is needed
        // again for the next attempt.
        std::memcpy(plain.Data(), mNodeId.Data(), size_t(length));
        mScrambling.Unscramble(plain.Data(), length);
        equal = std::memcmp(plain.Data(), wanted, size_t(length)) == 0;
        // The unscrambled text is not kept around.
        std::memset(plain.Data(), 0, size_t(length));
    }
    if (equal) {
        mNodeIdPending = false;
        mNodeId.Resize(0);
    }
    return equal;
}

// True also when there is nothing to check: no open channel, a text file, or a binary file that is
// not encrypted.
bool FbxFieldFile::CheckCrc() {
    if (!mRootChannel || !mRootChannel->RootIsOpen() || !mBinary || !mEncrypted) return true;
    // Put on the root channel, beneath any cipher, so the sum covers the bytes as stored.
    FbxCrcFileChannel crc(0, mRootChannel, FbxChannelState::eReading, false);
    if (crc.ChecksumOk()) return true;
    mStatus.SetCodeAndMessage(eFbxUnknownError, "CRC check failed");
    return false;
}

// ---------------------------------------------------------------- navigation

FbxFieldValues* FbxFieldFile::CurrentValues() const {
    if (!mCurrentBlock) return nullptr;
    // After CloseReadField passed the last occurrence, current equals the group's count. This
    // relies on At giving null for that position.
    FbxFieldGroup* group = mCurrentBlock->GroupAt(mCurrentBlock->CurrentGroup());
    return group ? group->At(group->current) : nullptr;
}

bool FbxFieldFile::Swapped() const {
    return mCurrentBlock && mCurrentBlock->IsByteSwapped();
}

// Opens the occurrence the group stands at, not always the first. Callers can therefore loop on
// open and close until this returns false, which happens once the occurrences are used up.
bool FbxFieldFile::OpenReadField(const char* name) {
    if (!mCurrentBlock) return false;
    int32_t index = -1;
    FbxFieldGroup* group = mCurrentBlock->FindGroup(name, &index);
    if (!group) return false;
    mCurrentBlock->SetCurrentGroup(index);
    FbxFieldValues* values = group->At(group->current);
    if (!values) return false;
    // An occurrence opened again without being closed is thus read from its first value.
    values->SetCursor(0);
    return true;
}

// Moves the group to occurrence n, so after a CloseReadField reading goes on at n + 1. An index
// out of range leaves the position as it was.
bool FbxFieldFile::OpenReadFieldAt(const char* name, int32_t n) {
    if (!mCurrentBlock) return false;
    FbxFieldGroup* group = mCurrentBlock->FindGroup(name);
    if (!group || n < 0 || n >= group->Count()) return false;
    group->current = n;
    return OpenReadField(name);
}

// Acts on the group opened last in this block, so fields are closed before another one is opened.
// The bound stops the position at the count, one past the last occurrence.
void FbxFieldFile::CloseReadField() {
    if (!mCurrentBlock) return;
    FbxFieldGroup* group = mCurrentBlock->GroupAt(mCurrentBlock->CurrentGroup());
    if (group && group->current < group->Count()) ++group->current;
}

// Counts all occurrences in the current block, including those already read.
int32_t FbxFieldFile::CountFields(const char* name) const {
    if (!mCurrentBlock) return 0;
    FbxFieldGroup* group = mCurrentBlock->FindGroup(name);
    return group ? group->Count() : 0;
}

bool FbxFieldFile::EnterReadBlock() {
    FbxFieldValues* values = CurrentValues();
    // Offset 0 means the field has no children. That is not an error, so the status stays as it
    // is.
    if (!values || values->ChildOffset() == 0) return false;
    // Children always follow their record: an offset at or before the block's start
    // would read backwards or loop.
    if (values->ChildOffset() <= mCurrentBlock->Start()) return Corrupted();
    FbxFieldBlock* child = mCurrentBlock->OpenChildBlock(values->ChildOffset(), values->ChildEnd());
    // The child is made current and the depth raised before loading, so that after a failed load
    // LeaveReadBlock can undo both in the usual way.
    mCurrentBlock = child;
    ++mDepth;
    if (!LoadBlock(child, mDepth)) {
        Corrupted();
        LeaveReadBlock();
        return false;
    }
    return true;
}

void FbxFieldFile::LeaveReadBlock() {
    // The root block has no parent, so one leave too many does nothing.
    if (!mCurrentBlock || !mCurrentBlock->Parent()) return;
    // Frees the text arrays read inside this block, so pointers to them must not be used after
    // leaving.
    DropLevel(mDepth);
    FbxFieldBlock* parent = mCurrentBlock->Parent();
    parent->CloseChildBlock();
    mCurrentBlock = parent;
    --mDepth;
}

void FbxFieldFile::RewindReadBlock() {
    if (!mCurrentBlock) return;
    // Starts one level deeper: arrays of the current level belong to occurrences that stay loaded,
    // so they remain valid.
    DropLevel(mDepth + 1);
    mCurrentBlock->Rewind();
}

// ---------------------------------------------------------------- values

int32_t FbxFieldFile::ValueCount() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->Count() : 0;
}

// With five values and the cursor at 2 this gives 3.
int32_t FbxFieldFile::RemainingValueCount() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->Count() - values->Cursor() : 0;
}

char FbxFieldFile::CurrentValueType() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->TypeCodeAt(values->Cursor()) : 'S';
}

namespace {

// The value at the cursor, which then moves on; 0 without a current occurrence.
template <typename T>
T ReadAtCursor(FbxFieldValues* values, T (FbxFieldValues::*get)(int32_t, bool) const, bool byteSwapped) {
    // Reads first and then moves the cursor, so calls in a row take the values in order. The
    // getter chosen by the caller decides the type the value is returned as.
    if (!values) return T(0);
    T value = (values->*get)(values->Cursor(), byteSwapped);
    values->SetCursor(values->Cursor() + 1);
    return value;
}

}  // namespace

char FbxFieldFile::ReadCharValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::CharAt, Swapped());
}

uint8_t FbxFieldFile::ReadByteValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::ByteAt, Swapped());
}

int16_t FbxFieldFile::ReadShortValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::ShortAt, Swapped());
}

int32_t FbxFieldFile::ReadIntValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::IntAt, Swapped());
}

uint32_t FbxFieldFile::ReadUIntValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::UIntAt, Swapped());
}

int64_t FbxFieldFile::ReadInt64Value() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::Int64At, Swapped());
}

uint64_t FbxFieldFile::ReadUInt64Value() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::UInt64At, Swapped());
}

float FbxFieldFile::ReadFloatValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::FloatAt, Swapped());
}

double FbxFieldFile::ReadDoubleValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::DoubleAt, Swapped());
}

// Does not go through ReadAtCursor, whose answer without an occurrence would be a null pointer;
// this one is to be usable as text in every case.
const char* FbxFieldFile::ReadStringValue() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return "";
    const char* text = values->StringAt(values->Cursor(), Swapped());
    values->SetCursor(values->Cursor() + 1);
    return text;
}

const void* FbxFieldFile::ReadBinaryValue(int32_t& length) {
    length = 0;
    FbxFieldValues* values = CurrentValues();
    if (!values) return nullptr;
    bool complete = true;
    const void* bytes = values->BinaryAt(values->Cursor(), length, complete, Swapped());
    values->SetCursor(values->Cursor() + 1);
    // A chunk cut short sets the status, but the bytes that did arrive are still returned, so a
    // caller who cares must look at the status.
    if (!complete) {
        mStatus.SetCodeAndMessage(eFbxUnknownError,
                                  "Error decoding binary data chunk. The file may be corrupted.");
    }
    if (!bytes) length = 0;
    return bytes;
}

void FbxFieldFile::ReadDoubles(double* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) out[i] = ReadDoubleValue();
}

FbxTimeValue FbxFieldFile::ReadTimeValue() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return FbxTimeValue();
    // In a binary file the stored type tells ticks ('L') from seconds. Text has no such type, so
    // the section version decides: above 2000 the number is ticks, otherwise seconds.
    bool ticks = mBinary ? values->TypeCodeAt(values->Cursor()) == 'L' : CurrentSectionVersion() > 2000;
    if (ticks) {
        int64_t stored = ReadInt64Value();
        return NeedsTimeConversion() ? FbxTimeValue::FromFileTicks(stored) : FbxTimeValue(stored);
    }
    FbxTimeValue time;
    time.SetSeconds(ReadDoubleValue());
    return time;
}

// ---------------------------------------------------------------- named fields

namespace {

// Open, read one value, close; the fallback when the field is absent.
template <typename T>
T ReadNamed(FbxFieldFile& file, const char* name, T fallback, T (FbxFieldFile::*read)()) {
    // Closing moves the group on, so reading the same name again gives the next occurrence, and
    // the fallback once there are none left.
    if (!file.OpenReadField(name)) return fallback;
    T value = (file.*read)();
    file.CloseReadField();
    return value;
}

}  // namespace

char FbxFieldFile::ReadCharField(const char* name, char fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadCharValue);
}

int32_t FbxFieldFile::ReadIntField(const char* name, int32_t fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadIntValue);
}

int64_t FbxFieldFile::ReadInt64Field(const char* name, int64_t fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadInt64Value);
}

double FbxFieldFile::ReadDoubleField(const char* name, double fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadDoubleValue);
}

const char* FbxFieldFile::ReadStringField(const char* name, const char* fallback) {
    return ReadNamed(*this, name, fallback ? fallback : "", &FbxFieldFile::ReadStringValue);
}

FbxTimeValue FbxFieldFile::ReadTimeField(const char* name) {
    return ReadNamed(*this, name, FbxTimeValue(), &FbxFieldFile::ReadTimeValue);
}

void FbxFieldFile::ReadTimeSpanField(const char* name, FbxTimeValue& start, FbxTimeValue& stop) {
    // Set first, so an absent field leaves two default times and not whatever the caller had in
    // them.
    start = stop = FbxTimeValue();
    if (!OpenReadField(name)) return;
    start = ReadTimeValue();
    stop = ReadTimeValue();
    CloseReadField();
}

void FbxFieldFile::ReadDoublesField(const char* name, double* out, const double* fallback, int32_t n) {
    if (!OpenReadField(name)) {
        // With a null fallback an absent field leaves out untouched. A negative n is taken as 0,
        // since as a size_t it would become a huge length.
        if (fallback) std::memcpy(out, fallback, sizeof(double) * size_t(n > 0 ? n : 0));
        return;
    }
    ReadDoubles(out, n);
    CloseReadField();
}

// ---------------------------------------------------------------- arrays

void* FbxFieldFile::DecodeAsciiArray(FbxFieldValues* values, int32_t index, int32_t elementSize,
                                     TextConverter convert, int32_t& count) {
    count = 0;
    // In text, an array is a value like "*300" whose child block holds one field with the
    // elements. The child block must lie behind the current block's start, as in EnterReadBlock.
    int32_t expected = AsciiArrayCount(values->StringAt(index, false));
    if (expected <= 0 || values->ChildOffset() <= mCurrentBlock->Start()) return nullptr;
    // These limits keep the byte size within int32_t: 0x1FFFFFFF elements of four bytes take
    // 2147483644 bytes, and 0xFFFFFFF of eight bytes take 2147483640.
    if (elementSize == 4 && expected > 0x1FFFFFFF) return nullptr;
    if (elementSize == 8 && expected > 0xFFFFFFF) return nullptr;

    // Charged at the claimed size before parsing: a claim the text does not back fails
    // anyway, one that it does is what the array will hold.
    const int64_t bytes = int64_t(expected) * elementSize;
    if (!mDecodeBudget.Take(bytes)) return nullptr;
    // Covers the early return below, where the array is refused after it was charged. Once Keep is
    // called, the kept entry stands for the charge and DropLevel gives it back.
    FbxDecodeCharge charge(mDecodeBudget, bytes);
    ArraySink sink(expected, elementSize, convert);
    FbxLoadAsciiBlock(mCurrentChannel, values->ChildOffset(), mDepth + 1, mExtents, sink);
    FbxOwnedBlock<void> out = sink.Take();
    if (!out) return nullptr;
    // Fetched before ownership moves into the list of kept arrays; the pointer stays valid until
    // that entry is replaced or its level dropped.
    void* elements = out.get();
    // One decoded array per occurrence, as with binary arrays.
    KeepAsciiArray(values, std::move(out), bytes);
    charge.Keep();
    count = expected;
    return elements;
}

// Shared by the typed array readers below. It answers with kEmptyArray and count 0 in place of
// null, so callers can test the count alone.
const void* FbxFieldFile::ReadArray(char code, int32_t elementSize, BinaryArrayDecoder decode,
                                    TextConverter convert, int32_t& count) {
    count = 0;
    FbxFieldValues* values = CurrentValues();
    if (!values) return kEmptyArray;
    const int32_t index = values->Cursor();
    const char type = values->TypeCodeAt(index);
    // Text arrays all carry type 'a', whatever their elements, and so fit any reader. On a
    // mismatch the cursor stays, and the caller can try another type on the same value.
    if (type != code && !(!mBinary && type == 'a')) return kEmptyArray;
    values->SetCursor(index + 1);
    // A decoder reports failure just by null, so the budget's refusal counter shows whether it was
    // the budget that said no. That case marks the file as corrupted; other failures give an empty
    // array without touching the status here.
    const int64_t refusals = mDecodeBudget.Refusals();
    const void* data = nullptr;
    if (values->IsBinary()) {
        data = decode(*values, index, count, Swapped());
    } else {
        data = DecodeAsciiArray(values, index, elementSize, convert, count);
    }
    if (mDecodeBudget.Refusals() != refusals) Corrupted();
    // Callers may rely on 16-byte alignment, so data that lacks it is treated like a failed
    // decode.
    if (!data || count <= 0 || reinterpret_cast<uintptr_t>(data) % 16 != 0) {
        count = 0;
        return kEmptyArray;
    }
    return data;
}

namespace {

// Wraps a member function as a plain function of one common shape, so that ReadArray can take the
// decoder as an ordinary pointer.
template <typename T, const T* (FbxFieldValues::*Decode)(int32_t, int32_t&, bool)>
const void* DecodeBinary(FbxFieldValues& values, int32_t index, int32_t& count, bool byteSwapped) {
    return (values.*Decode)(index, count, byteSwapped);
}

}  // namespace

const uint8_t* FbxFieldFile::ReadByteArrayValue(int32_t& count) {
    return static_cast<const uint8_t*>(ReadArray('c', 1, DecodeBinary<uint8_t, &FbxFieldValues::ByteArrayAt>,
                                                 ConvertInto<uint8_t, FbxFieldValues::ByteFromText>, count));
}

// The element size of 1 goes with a one-byte bool, as ConvertInto copies sizeof(bool) bytes into
// slots one byte apart.
const bool* FbxFieldFile::ReadBoolArrayValue(int32_t& count) {
    return static_cast<const bool*>(ReadArray('b', 1, DecodeBinary<bool, &FbxFieldValues::BoolArrayAt>,
                                              ConvertInto<bool, BoolFromText>, count));
}

const int32_t* FbxFieldFile::ReadIntArrayValue(int32_t& count) {
    return static_cast<const int32_t*>(ReadArray('i', 4, DecodeBinary<int32_t, &FbxFieldValues::IntArrayAt>,
                                                 ConvertInto<int32_t, FbxFieldValues::IntFromText>, count));
}

// Uses the same code 'i' as the signed reader: the file does not mark signedness, the caller picks
// it.
const uint32_t* FbxFieldFile::ReadUIntArrayValue(int32_t& count) {
    return static_cast<const uint32_t*>(
        ReadArray('i', 4, DecodeBinary<uint32_t, &FbxFieldValues::UIntArrayAt>,
                  ConvertInto<uint32_t, FbxFieldValues::UIntFromText>, count));
}

// Nothing is converted between 'f' and 'd' in a binary file: a double array asked for here gives
// an empty result and leaves the cursor in place for ReadDoubleArrayValue.
const float* FbxFieldFile::ReadFloatArrayValue(int32_t& count) {
    return static_cast<const float*>(ReadArray('f', 4, DecodeBinary<float, &FbxFieldValues::FloatArrayAt>,
                                               ConvertInto<float, FbxFieldValues::FloatFromText>, count));
}

const double* FbxFieldFile::ReadDoubleArrayValue(int32_t& count) {
    return static_cast<const double*>(ReadArray('d', 8, DecodeBinary<double, &FbxFieldValues::DoubleArrayAt>,
                                                ConvertInto<double, FbxFieldValues::DoubleFromText>, count));
}

const int64_t* FbxFieldFile::ReadInt64ArrayValue(int32_t& count) {
    return static_cast<const int64_t*>(ReadArray('l', 8, DecodeBinary<int64_t, &FbxFieldValues::Int64ArrayAt>,
                                                 ConvertInto<int64_t, FbxFieldValues::Int64FromText>, count));
}

}  // namespace vuvuvu
