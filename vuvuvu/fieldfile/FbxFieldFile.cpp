// Opening a field file and checking its header.

#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "vuvuvu/base/files/FbxByteOrder.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxCipherFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxCutShort.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileTextArrays.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteState.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

using binary_layout::kMagic;
// A second text accepted at the start of a binary file. Its 20 characters and terminator make the
// 21 bytes that ReadBinaryHeader compares.
constexpr char kMagicAlternative[] = "Vazivedu FBX Binary ";
// The 21 bytes of magic text, one byte not looked at, the byte-order flag at offset 22 and the
// four-byte version at 23 come to 27.
constexpr int64_t kHeaderBytes = 27;
using binary_layout::kKeyBlockBytes;
using binary_layout::kKeyOffset;
// Given to a file with neither header when the caller does not insist on one, as OpenFileForRead
// does not. It is below 2000, so mVersionAbove1999 stays false.
constexpr int32_t kAsciiFallbackVersion = 1000;
constexpr char kCorrupted[] = "File is corrupted: '%s'";

// Matched exactly, and only for binary files: a binary 7450 is refused, while a text file is
// limited by its major version alone.
constexpr int32_t kReadableVersions[] = {2000, 2001, 3000, 3001, 4000, 4001, 4050, 5000, 5800, 6000,
                                         6100, 7000, 7099, 7100, 7200, 7300, 7400, 7500, 7600, 7700};

}  // namespace

// ---------------------------------------------------------------- summary

FbxFileHeaderSummary::~FbxFileHeaderSummary() = default;

// CheckHeader clears only the flags for the camera, the creation stamp and the binary form. A
// summary used for several files keeps its other values from the last one unless this is called
// between them.
void FbxFileHeaderSummary::Reset() {
    cameraResolution = FbxCameraResolution();
    fbxVersion = 0;
    creationStampValid = false;
    year = month = day = hour = minute = second = millisecond = 0;
    creator = "";
    ioPlugin = ple = binary = false;
}

// Called at the end of ReadHeaderExtension while the extension's block is still current, so an
// override can read further fields with the file's own calls. Returning false fails the open.
bool FbxFileHeaderSummary::ReadExtra(FbxFieldFile&) {
    return true;
}

// ---------------------------------------------------------------- life

FbxFieldFile::FbxFieldFile(FbxRecordWidth width, FbxErrorState& status)
    : mStatus(status), mReader(FbxMakeOwned<FbxFieldReadState>()), mWidth(width) {
    mStatus.Clear();
}

// Only stored here. CheckHeader passes it on when it restarts the file's account, so it has to be
// set before opening; ResetState leaves it alone, and it serves later opens too.
void FbxFieldFile::SetMemoryAccount(FbxMemoryAccount* account) {
    mReader->callersAccount = account;
}

const FbxMemoryAccount& FbxFieldFile::MemoryAccount() const {
    return mReader->account.Account();
}

// Asks for room for the bytes and for what they will decode to, but charges only the bytes.
// Spend(file, 100, 900) needs 1000 to be allowed and spends 100, which leaves the decoded part to
// be charged by whoever decodes it. A refusal sets the corrupted status and returns false.
bool FbxFieldReadProtocol::Spend(FbxFieldFile& file, int64_t bytes, int64_t thenDecoded) {
    FbxFileAccount& account = file.mReader->account;
    int64_t total = bytes;
    // A sum beyond the largest int64 is held at that value instead of overflowing.
    if (thenDecoded > 0) total = bytes > INT64_MAX - thenDecoded ? INT64_MAX : bytes + thenDecoded;
    return (account.Allows(total) && account.Spend(bytes)) || file.Corrupted();
}

// A refusal is only counted when it happens, so a reader asks here afterwards whether any took
// place since the file was opened.
bool FbxFieldReadProtocol::CheckAccountKept(FbxFieldFile& file) {
    return file.mReader->account.Refusals() == 0 || file.Corrupted();
}

// The damage count covers everything since CheckHeader set it to zero, so one damaged value makes
// each later call fail as well.
bool FbxFieldReadProtocol::CheckValuesIntact(FbxFieldFile& file) {
    if (file.mReader->damagedValues == 0) return true;
    SayRefusedValue(file);
    return file.Corrupted();
}

// Adds the first refusal's note to the status as a warning. Damage may be counted without a note,
// and then nothing is said.
void FbxFieldReadProtocol::SayRefusedValue(FbxFieldFile& file) {
    const char* note = file.mReader->refusedValue;
    if (!note[0]) return;
    // The checks may run many times in one read; looking through the history keeps the same
    // warning from being added twice.
    for (int32_t i = 0; i < file.mStatus.HistoryCount(); ++i) {
        if (std::strcmp(file.mStatus.HistoryAt(i), note) == 0) return;
    }
    // The note holds text taken from the file, which may contain percent signs, so it is passed as
    // an argument and not as the format.
    file.mStatus.AddWarning("%s", note);
}

bool FbxFieldReadProtocol::CheckMediaMade(FbxFieldFile& file) {
    const FbxCharString& refusal = file.mReader->media.Refusal();
    if (refusal.IsEmpty()) return true;
    file.mStatus.SetCodeAndMessage(eFbxUnknownError, "%s", refusal.Text());
    return false;
}

// Counts the damage without setting a status or a note, unlike NoteDamagedValue; the failure shows
// at the next CheckValuesIntact.
void FbxFieldReadProtocol::NoteDamagedData(FbxFieldFile& file) {
    ++file.mReader->damagedValues;
}

FbxMadeFiles FbxFieldReadProtocol::TakeMadeMedia(FbxFieldFile& file) {
    return file.mReader->media.TakeMade();
}

// Close turns this off, and the opens below begin with Close, so it has to be set after the file
// is open.
void FbxFieldReadProtocol::SetEarlyLayout(FbxFieldFile& file, bool on) {
    file.mEarlyLayout = on;
}

// ResetState does not touch the depth, so it carries over from one open to the next.
void FbxFieldReadProtocol::SetEmbeddedImportDepth(FbxFieldFile& file, int32_t depth) {
    file.mEmbeddedImportDepth = depth;
}

void FbxFieldFile::SetReadContext(FbxFolderLookup* context) {
    mReader->readContext = context;
}

FbxFolderLookup* FbxFieldFile::GetReadContext() const {
    return mReader->readContext;
}

void FbxFieldFile::SetEmbeddedSceneMode(bool on) {
    mReader->embeddedSceneMode = on;
}

bool FbxFieldFile::IsEmbeddedSceneMode() const {
    return mReader->embeddedSceneMode;
}

int32_t FbxFieldFile::BlockDepth() const {
    return mReader->depth;
}

bool FbxFieldFile::HasPendingNodeId() const {
    return mReader->nodeIdPending;
}

// Resetting the media state leaves the handler attached, so it may be set before opening and lasts
// over several files.
void FbxFieldFile::SetMediaHandler(FbxEmbeddedFileHandler* callback) {
    mReader->media.SetCallback(callback);
}

bool FbxFieldFile::HasMediaHandler() const {
    return mReader->media.Callback() != nullptr;
}

// Closing clears the folder, and so does the Close that starts an open: set it once the file is
// open.
void FbxFieldFile::SetMediaFolder(const char* folder) {
    mReader->media.SetFolder(folder);
}

void FbxFieldFile::SetMediaStage(FbxReplacingFileSet* set) {
    mReader->media.SetStage(set);
}

// Close resets this answer, so it has to be asked while the file is still open.
bool FbxFieldFile::WasMediaExtracted() const {
    return mReader->media.WasExtracted();
}

FbxFieldFile::~FbxFieldFile() {
    // Only let go: ending a file being written (its section's end, the bytes held,
    // the patches) is Close's work, which needs memory and may fail, and this may run
    // while an exception unwinds. Such a file is left as it stands.
    if (mRootChannel && mRootChannel->RootIsOpen()) mCurrentChannel->Close();
    // Blocks hold plain pointers to the channel and to the scratch pool, so they are freed before
    // either of those.
    FreeSectionBlocks();
    mReader->keptBlock.reset();
    mReader->scratchPool.Release();
    mRootChannel = mCurrentChannel = nullptr;
    mChannelChain.reset();
}

// The account, the damage count and the refusal note are not touched here but restarted in
// CheckHeader, so they can still be asked about after Close or a failed open.
void FbxFieldFile::ResetState() {
    mVersionAbove1999 = mBinary = mByteSwapped = mEncrypted = mEarlyLayout = false;
    mVersion = 7700;
    mFolder = mFileName = mFullPath = "";
    mReader->media.Reset();
    mReader->sections.Resize(0);
    mCurrentSection = -1;
    mReader->nodeIdPending = false;
    mReader->nodeId.Resize(0);
    mTimeCodeDefinition = kDefaultTimeCodeDefinition;
    for (int32_t& part : mCreationTime) part = 0;
    mReader->extents.reset();
    mReader->statement.reset();
}

// Whatever was open is closed first, which also puts the members back to their defaults; an opener
// therefore sets its path and context after this call.
void FbxFieldFile::ResetForOpen() {
    Close();
    mChannelChain = FbxMakeOwned<FbxFileChannel>();
    // The chain owns the channels and the other two only point into it. They are the same channel
    // until CheckHeader wraps the root for an encrypted file; then the current one is the cipher
    // channel and the root stays the plain one beneath.
    mRootChannel = mCurrentChannel = mChannelChain.get();
}

// Returns false in every case, so that a caller can set the status and fail in one statement.
bool FbxFieldFile::Corrupted() {
    mStatus.SetCodeAndMessage(eFbxInvalidFile, kCorrupted, mFileName.Text());
    return false;
}

// Const, as the questions that find the damage are: what changes is the caller's
// status and the count the read state keeps for CheckValuesIntact.
void FbxFieldFile::NoteDamagedValue() const {
    ++mReader->damagedValues;
    mStatus.SetCodeAndMessage(eFbxInvalidFile, kCorrupted, mFileName.Text());
}

namespace {

// What a refusal names: the values a reader named, or the field being read.
void RefusalSubject(const FbxFieldReadState& reader, const char*& kind, const char*& name) {
    kind = "field";
    name = "";
    const char* groupName = nullptr;
    // Values named through NameValues come before the field being read. With neither at hand the
    // name stays empty and the note reads: field "".
    if (reader.valuesOwner) {
        kind = reader.valuesOwnerKind;
        name = reader.valuesOwner;
    } else if (reader.currentBlock &&
               reader.currentBlock->GroupAt(reader.currentBlock->CurrentGroup(), &groupName) && groupName) {
        name = groupName;
    }
}

}  // namespace

// The first refusal since opening is the one kept; later ones return at once, so the note names
// where the trouble began and not where it ended.
void FbxFieldFile::NoteRefusedArray(const char* why) const {
    if (mReader->refusedValue[0]) return;
    const char* kind = nullptr;
    const char* name = nullptr;
    RefusalSubject(*mReader, kind, name);
    std::snprintf(mReader->refusedValue, sizeof mReader->refusedValue, "%s \"%.64s\": %s", kind, name, why);
}

// Says why a text was refused as a number. In a list of 32-bit whole numbers, 2.5 "is no whole
// number", 99999999999 "is out of range" and abc "is no number". An open quote or a NUL byte is
// reported before any of these, because the digits alone would not explain it.
void FbxFieldFile::NoteRefusedText(const char* text, int64_t length, bool quotedWithMore) const {
    if (mReader->refusedValue[0]) return;
    const char* kind = nullptr;
    const char* name = nullptr;
    RefusalSubject(*mReader, kind, name);
    while (length > 0 && (*text == ' ' || *text == '\t')) ++text, --length;
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t')) --length;
    // A number that its list refuses can only be a real where whole numbers are kept,
    // or a whole number beyond the field's range.
    const bool number = length > 0 && FbxNumberTextEnd(text, text + length) == text + length;
    double read = 0.0;
    // from_chars takes no leading plus sign, so it is stepped over.
    const char* digits = length > 0 && *text == '+' ? text + 1 : text;
    const auto [stop, error] = std::from_chars(digits, text + length, read);
    // Counts as whole only if the entire text was read, without a range error, to a finite value
    // with no fraction.
    const bool whole = number && error == std::errc() && stop == text + length && std::isfinite(read) &&
                       read == std::trunc(read);
    // The note is a terminated text: a value's NUL ends what it shows.
    const void* nul = std::memchr(text, '\0', size_t(length));
    // The text need not be terminated, so the length goes to the format with it. At most 32
    // characters are shown, fewer when a NUL comes first.
    const int64_t shown = nul ? static_cast<const char*>(nul) - text : length;
    std::snprintf(mReader->refusedValue, sizeof mReader->refusedValue, "%s \"%.64s\": \"%.*s\" %s", kind,
                  name, int(std::min<int64_t>(shown, 32)), text,
                  quotedWithMore ? "is no number (a quote left open or text beside its quotes)"
                  : nul          ? "is no number (it holds a NUL byte)"
                  : whole        ? "is out of range"
                  : number       ? "is no whole number"
                                 : "is no number");
}

// Names the field it is given instead of the current one. It leaves only a note, which is said
// when CheckValuesIntact finds damage counted elsewhere.
void FbxFieldReadProtocol::NoteRefusedField(FbxFieldFile& file, const char* field, const char* why) {
    char* note = file.mReader->refusedValue;
    if (!note[0]) std::snprintf(note, sizeof file.mReader->refusedValue, "field \"%.64s\": %s", field, why);
}

// Both calls are needed: the first says what was refused, the second counts it so that
// CheckValuesIntact fails.
void FbxFieldReadProtocol::RefuseStoredNumber(FbxFieldFile& file, std::string_view spelled) {
    file.NoteRefusedText(spelled.data(), int64_t(spelled.size()));
    file.NoteDamagedValue();
}

void FbxFieldReadProtocol::RefuseStoredValue(FbxFieldFile& file, const char* why) {
    file.NoteRefusedArray(why);
    file.NoteDamagedValue();
}

// Only the pointers are kept, so both texts must live as long as refusals may name them. A null
// name makes refusals name the current field again.
void FbxFieldReadProtocol::NameValues(FbxFieldFile& file, const char* kind, const char* name) {
    file.mReader->valuesOwnerKind = kind;
    file.mReader->valuesOwner = name;
}

// Ends a read or a write and leaves the object ready for another open. The result is whether the
// writing came out complete, counting both the flush and the closing of the channel. With nothing
// open, the release and reset steps still run, which lets ResetForOpen call this at any time.
bool FbxFieldFile::Close(void** data, uint64_t* size) {
    bool complete = true;
    bool closed = true;
    if (mRootChannel && mRootChannel->RootIsOpen()) {
        CloseSection();
        complete = FlushWriting();
        // Taken after the flush, so that it holds everything written, and before the channel
        // closes.
        if (data && size) mRootChannel->GetMemoryBuffer(data, size);
        // Closes through the outermost channel of the chain, which for an encrypted file is the
        // cipher channel.
        closed = mCurrentChannel->Close();
    }
    complete = EndWriting(complete, closed);
    FreeSectionBlocks();
    mReader->keptBlock.reset();
    mReader->scratchPool.Release();
    mRootChannel = mCurrentChannel = nullptr;
    mChannelChain.reset();
    ResetState();
    return complete;
}

// ---------------------------------------------------------------- opening

bool FbxFieldFile::FinishOpen(bool opened, bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                              FbxFileHeaderSummary* summary) {
    // The opener has already set a status naming the path or stream that failed.
    if (!opened) return false;
    if (CheckHeader(failWhenUnrecognised, checkCrc, openFirstSection, summary)) return true;
    // A failed open leaves the status set and nothing open.
    CloseSection();
    if (mCurrentChannel) mCurrentChannel->Close();
    return false;
}

// Looks first for a project folder beside the path, with the extension changed to .fbd: for
// "a/scene.fbx" that is "a/scene.fbd". Only when no such folder exists is the path itself opened.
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
        // The text form is tried before the binary one. If neither opens, the given path is not
        // tried either, and the error names Project.bin, the last attempt.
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

// Unlike the other opens, this one accepts a file whose header is not recognised: CheckHeader then
// treats it as text of version 1000.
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

// Takes a file that the caller has already opened and derives the access mode from how it was
// opened. A null or closed file is not turned away by the mode test; it goes on to the channel,
// whose RootIsOpen decides.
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
    if (file && file->IsOpen() && mode != FbxOpenMode::eRead && mode != FbxOpenMode::eCreate &&
        mode != FbxOpenMode::eCreateReadWrite && mode != FbxOpenMode::eAppend &&
        mode != FbxOpenMode::eReadWrite) {
        // An open file in a mode outside the list is refused before it is attached, so the channel
        // never gets hold of it.
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    // "r+" as well as "w+": a section is added to a file that is already there.
    mAccessMode = mode == FbxOpenMode::eCreate || mode == FbxOpenMode::eAppend ? AccessMode::Write
                  : mode == FbxOpenMode::eCreateReadWrite || mode == FbxOpenMode::eReadWrite
                      ? AccessMode::ReadWrite
                      : AccessMode::Read;
    mRootChannel->Attach(file);
    bool opened = mRootChannel->RootIsOpen();
    if (!opened) mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open file '%s'", mFullPath.Text());
    return FinishOpen(opened, true, checkCrc, openFirstSection, summary);
}

// A stream has no path, so the file name stays empty and a corruption message shows empty quotes.
bool FbxFieldFile::OpenStream(FbxUserStream* stream, void* streamData, void* context, bool checkCrc,
                              bool openFirstSection, FbxFileHeaderSummary* summary) {
    ResetForOpen();
    mContext = context;
    bool opened = mRootChannel->OpenStream(stream, streamData, "rb");
    if (!opened) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to open stream %x with data %x",
                                  unsigned(reinterpret_cast<uintptr_t>(stream)),
                                  unsigned(reinterpret_cast<uintptr_t>(streamData)));
    }
    return FinishOpen(opened, true, checkCrc, openFirstSection, summary);
}

// Returns false for anything but a whole binary header, without setting an error, because
// CheckHeader then tries the file as text. It moves the channel in either case, so the caller has
// to seek back.
bool FbxFieldFile::ReadBinaryHeader(int32_t& version) {
    unsigned char header[kHeaderBytes];
    const uint64_t got = mCurrentChannel->Read(header, sizeof header);
    if (got != sizeof header) {
        // A binary header cut short is told from a file of another kind: all it holds is
        // the start of the magic text and its terminator.
        const bool magicStart =
            got > 0 && (std::memcmp(header, kMagic, std::min<uint64_t>(got, 21)) == 0 ||
                        std::memcmp(header, kMagicAlternative, std::min<uint64_t>(got, 21)) == 0);
        // Noted only when the bytes read are the entire file. A read that stops early in a longer
        // file failed for another reason.
        if (magicStart && got == uint64_t(std::max<int64_t>(mCurrentChannel->GetSize(), 0)))
            FbxNoteCutShort(mStatus, FbxCutShort{FbxCutShort::Where::eInsideHeader, int64_t(got)});
        return false;
    }
    // The magic is compared as text: its terminator is the 21st byte.
    char text[21];
    std::memcpy(text, header, 21);
    // Any non-zero byte becomes one that cannot match, so the comparisons below also require the
    // terminator.
    text[20] = text[20] == '\0' ? '\0' : '\x7f';
    if (std::memcmp(text, kMagic, 21) != 0 && std::memcmp(text, kMagicAlternative, 21) != 0) return false;
    // Set before the version is loaded, since it decides the order in which those four bytes are
    // read.
    mByteSwapped = header[22] != 0;
    version = FbxLoadFileOrder<int32_t>(header + 23, mByteSwapped);
    return true;
}

bool FbxFieldFile::IsReadableVersion(int32_t version) const {
    for (int32_t readable : kReadableVersions) {
        if (readable == version) return true;
    }
    return false;
}

// Decides between binary and text, checks the version against the record width, reads the header
// extension, puts the cipher channel in place where needed and then lists the sections. The order
// matters: the extension says whether the file is encrypted, and section positions are taken from
// the channel that will read them. On false, FinishOpen closes what is still open.
bool FbxFieldFile::CheckHeader(bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                               FbxFileHeaderSummary* summary) {
    if (summary) {
        summary->cameraResolution.valid = false;
        summary->creationStampValid = false;
        summary->binary = false;
    }
    if (!mCurrentChannel) return false;
    // An attached file need not stand at its beginning, so positions are counted from here and not
    // from zero.
    const int64_t begin = mCurrentChannel->Tell();
    int32_t version = 0;
    mByteSwapped = false;
    if (ReadBinaryHeader(version)) {
        mBinary = true;
    } else {
        // The failed binary attempt has consumed bytes that the text check must see.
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
    mVersion = version;

    // Versions 7401 to 7499 fit either width.
    if ((version <= 7400 && mWidth == FbxRecordWidth::eWide) ||
        (version >= 7500 && mWidth == FbxRecordWidth::eNarrow))
        return Corrupted();
    mVersionAbove1999 = version >= 2000;
    const int64_t fileSize = std::max<int64_t>(mCurrentChannel->GetSize(), 0);
    // Both helpers serve text files only; a binary file's records carry their own ends and values.
    mReader->extents = mBinary ? nullptr : FbxMakeOwned<FbxAsciiBlockExtents>(fileSize);
    mReader->statement = mBinary ? nullptr : FbxMakeOwned<FbxAsciiStatement>();
    // Done before the extension is read, because its block charges this account and may already
    // count damage or leave a note. The limit follows from the file's size, with an unknown size
    // taken as zero.
    mReader->account.Restart(FbxMemoryAccount::LimitForFileSize(fileSize), mReader->callersAccount);
    mReader->damagedValues = 0;
    mReader->refusedValue[0] = '\0';

    int64_t after = mCurrentChannel->Tell();
    bool found = false;
    if (!ReadHeaderExtension(summary, after, found)) return false;
    // Reading an extension replaces mVersion by its FBXVersion field, which must agree with the
    // header. A header of 7400 with a field of 7300, or with none (read as 0), is corrupted.
    // Without an extension mVersion is unchanged and the test passes.
    if (mVersion != version) return Corrupted();

    // Sections begin after the extension in a binary file, or directly after the 27 header bytes
    // if it has none. A text file goes back to its beginning, extension included.
    mCurrentChannel->Seek(mBinary && found ? after : mBinary ? kHeaderBytes + begin : begin);
    int32_t major, minor, revision;
    SplitVersion(version, major, minor, revision);
    // Version 7 files also need mVersion7Mode, whichever form they have.
    if (major > 7 || (major == 7 && !mVersion7Mode) || (mBinary && !IsReadableVersion(version))) {
        mStatus.SetCodeAndMessage(eFbxUnsupportedFileVersion,
                                  "FBX file version %d.%d.%d is not supported in this product", major, minor,
                                  revision);
        // One section is listed even for a refused version, and it carries that version.
        mReader->sections.Resize(0);
        mReader->sections.Append(FbxFieldSection{mCurrentChannel->Tell(), version});
        return false;
    }

    if (mBinary && mEncrypted) {
        if (checkCrc && !CheckCrc()) return false;
        unsigned char keyBlock[kKeyBlockBytes];
        // The key block stands directly before the encrypted bytes, so the position after this
        // read is where the cipher starts.
        if (mCurrentChannel->Read(keyBlock, sizeof keyBlock) != sizeof keyBlock) return Corrupted();
        int64_t cipherStart = mCurrentChannel->Tell();
        // The cipher channel takes ownership of the plain channel it reads through. mRootChannel
        // still points to that one and stays valid as long as the chain lives.
        mChannelChain = FbxMakeOwned<FbxCipherFileChannel>(
            keyBlock + kKeyOffset, cipherStart, std::move(mChannelChain), FbxChannelState::eReading);
        mCurrentChannel = mChannelChain.get();
    }

    // Asked of the current channel, which may just have become the cipher channel, so that the
    // search below starts in the same terms.
    int64_t firstStart = mCurrentChannel->Tell();
    if (mBinary) {
        FbxFindSections(*mCurrentChannel, firstStart, version, mByteSwapped, mReader->sections);
    } else {
        // A text file is taken as one section that runs from here.
        mReader->sections.Resize(0);
        mReader->sections.Append(FbxFieldSection{firstStart, version});
    }
    return openFirstSection ? OpenSection(0) : true;
}

// False means that the first record is no header extension, which is allowed. True with a
// childOffset of -1 means that it is there but damaged or without children, and
// ReadHeaderExtension turns both into a failed open. Otherwise childOffset and childEnd bound its
// children, and after is where the next record starts.
bool FbxFieldFile::FindBinaryHeaderExtension(int64_t start, int64_t& childOffset, int64_t& childEnd,
                                             int64_t& after) {
    const int64_t headerBytes = FbxRecordHeader::Bytes(mWidth);
    unsigned char header[FbxRecordHeader::kMaxBytes];
    char name[256];
    childOffset = childEnd = after = 0;
    if (mCurrentChannel->Seek(start) != 0) return false;
    if (mCurrentChannel->Read(header, uint64_t(headerBytes)) != uint64_t(headerBytes)) return false;
    const FbxRecordHeader record = FbxRecordHeader::Decode(header, mWidth, mByteSwapped);
    const uint64_t end = record.end;
    const uint64_t valueBytes = record.valueBytes;
    const int nameLength = record.nameLength;
    if (end == 0) return false;
    if (mCurrentChannel->Read(name, uint64_t(nameLength)) != uint64_t(nameLength)) return false;
    name[nameLength] = '\0';
    if (std::strcmp(name, "FBXHeaderExtension") != 0) return false;

    const int64_t fileSize = mCurrentChannel->GetSize();
    // At first this is where the values begin; their length is added once it has been checked.
    int64_t valuesEnd = start + headerBytes + nameLength;
    // An extension that runs past the file's end was cut inside it.
    if (fileSize > 0 && end > uint64_t(fileSize) && end <= uint64_t(INT64_MAX) && int64_t(end) >= valuesEnd) {
        FbxCutShort cut{FbxCutShort::Where::eInsideRecord, fileSize, start};
        std::memcpy(cut.name, name, size_t(nameLength) + 1);
        FbxNoteCutShort(mStatus, cut);
    }
    // The order of the tests keeps the arithmetic in range: the end is known to fit an int64
    // before it is cast, and to lie past the name before the difference is taken as unsigned.
    if (end > uint64_t(INT64_MAX) || int64_t(end) < valuesEnd || (fileSize > 0 && int64_t(end) > fileSize) ||
        valueBytes > uint64_t(int64_t(end) - valuesEnd) ||
        !HeaderExtensionValuesFit(start, record, valuesEnd)) {
        childOffset = -1;  // present but unreadable
        return true;
    }
    valuesEnd += int64_t(valueBytes);
    // With a record at 27, a 13-byte record header and the 18 letters of the name, values would
    // begin at 58. If there are none and the record ends at 500, the children run from 58 to 500.
    childOffset = valuesEnd < int64_t(end) ? valuesEnd : -1;
    childEnd = int64_t(end);
    after = int64_t(end);
    // A null record may follow; it is stepped over only when it is there.
    unsigned char null[FbxRecordHeader::kMaxBytes];
    const int64_t nullBytes = headerBytes;
    if (mCurrentChannel->Seek(after) == 0 &&
        mCurrentChannel->Read(null, uint64_t(nullBytes)) == uint64_t(nullBytes)) {
        // Anything but zeros here is the next record's header, and after then stays at the
        // extension's end.
        bool allZero = true;
        for (int64_t k = 0; k < nullBytes; ++k) allZero = allZero && null[k] == 0;
        if (allZero) after += nullBytes;
    }
    return true;
}

bool FbxFieldFile::HeaderExtensionValuesFit(int64_t start, const FbxRecordHeader& record,
                                            int64_t valuesStart) {
    // Writers give the extension no values; any it has must still take its value bytes
    // exactly, as every other record's do. Its bytes lie inside the file, checked first.
    FbxOwnedBlock<char> data;
    // A stream of no known size is not checked against its end: no record's values
    // pass what any record may hold.
    if (record.valueBytes > uint64_t(INT32_MAX)) return false;
    // A value takes at least two bytes, so three values in five bytes are too many. Nothing is
    // read then: FbxFindValuesFault reports such a count before it looks at the data, which may
    // stay null. With a count of zero, leftover value bytes are still found.
    if (record.valueCount != 0 && record.valueCount <= record.valueBytes / 2) {
        data.reset(static_cast<char*>(FbxAllocBytes(record.valueBytes)));
        if (mCurrentChannel->Seek(valuesStart) != 0 ||
            mCurrentChannel->Read(data.get(), record.valueBytes) != record.valueBytes)
            return false;
    }
    const FbxValuesFault fault =
        FbxFindValuesFault(start, data.get(), record.valueCount, int64_t(record.valueBytes), mByteSwapped);
    if (fault.kind == FbxValuesFault::Kind::eNone) return true;
    char note[FbxCutShort::kNoteBytes];
    FbxDescribeValuesFault(fault, "FBXHeaderExtension", note, sizeof note);
    // Only a warning that explains the place; the false returned here is what leads to the
    // corrupted status.
    mStatus.AddWarning("%s", note);
    return false;
}

// Goes depth first and closes each child before opening the next, so only one chain of blocks is
// held at a time. A block must be loaded before it is passed in, as its records are what the loop
// walks.
bool FbxFieldFile::LoadEveryBlockBelow(FbxFieldBlock* block, int32_t depth) {
    // Children deeper than any read may enter are left unread, as a scene record's are:
    // only entering them is refused.
    if (depth >= kFbxAsciiMaxBlockDepth) return true;
    for (int32_t i = 0; i < block->RecordCount(); ++i) {
        int32_t occurrence = 0;
        // Records of the same name share a group, and the occurrence tells which of them this is.
        const FbxFieldGroup* group = block->RecordAt(i, &occurrence);
        const FbxFieldValues* values = group ? group->At(occurrence) : nullptr;
        // An offset of zero marks a record without children.
        if (!values || values->ChildOffset() == 0) continue;
        // As entering it would: children follow their record.
        if (values->ChildOffset() <= block->Start()) return false;
        FbxFieldBlock* child = block->OpenChildBlock(values->ChildOffset(), values->ChildEnd());
        const bool loaded = LoadBlock(child, depth + 1) && LoadEveryBlockBelow(child, depth + 1);
        block->CloseChildBlock();
        if (!loaded) return false;
    }
    return true;
}

// Returns true with found false when there is no extension. When there is one, its fields go to
// the members and, if given, to the summary; false means that it is damaged, is encrypted in an
// unsupported way or was refused by ReadExtra.
bool FbxFieldFile::ReadHeaderExtension(FbxFileHeaderSummary* summary, int64_t& after, bool& found) {
    const int64_t start = mCurrentChannel->Tell();
    int64_t childOffset = -1;
    int64_t childEnd = 0;
    if (mBinary) {
        found = FindBinaryHeaderExtension(start, childOffset, childEnd, after);
    } else {
        found = FbxFindAsciiSection(mCurrentChannel, start, "FBXHeaderExtension", mReader->extents.get(),
                                    childOffset);
    }
    if (!found) return true;

    // Covers both the -1 of an unreadable extension and one that has no children.
    if (childOffset <= 0) return Corrupted();
    FbxOwned<FbxFieldBlock> block =
        FbxMakeOwned<FbxFieldBlock>(mCurrentChannel, childOffset, mBinary, mByteSwapped, mWidth);
    block->LimitTo(childEnd);
    block->SetAccount(&mReader->account);
    block->SetScratchPool(&mReader->scratchPool);
    // Every record of the extension is checked as the scene's are, those the reads
    // below never enter included: a damaged one fails the open, with its note.
    if (!LoadBlock(block.get(), 1) || !LoadEveryBlockBelow(block.get(), 1)) return Corrupted();
    // The field calls below read from the current block, so the extension's block is lent to the
    // read state at depth 1, as if it had been entered.
    mReader->currentBlock = block.get();
    mReader->depth = 1;
    bool result = true;

    // Gates the fields that follow: the camera needs more than 1000, the creation stamp and
    // creator more than 1001, OtherFlags more than 1002 and TCDefinition more than 1003. At 1003,
    // for example, the flags are read but the time-code definition keeps its default.
    int32_t headerVersion = ReadIntField("FBXHeaderVersion", 0);
    // A missing field gives 0, which the comparison in CheckHeader then rejects.
    mVersion = ReadIntField("FBXVersion", 0);
    if (summary) summary->fbxVersion = mVersion;
    if (mBinary) {
        int32_t encryption = ReadIntField("EncryptionType", 0);
        if (encryption == 1) {
            // Only recorded here; CheckHeader puts the cipher channel in place after this returns.
            mEncrypted = true;
        } else if (encryption != 0) {
            mStatus.SetCodeAndMessage(eFbxUnknownError, "Encryption type is not supported");
            // The open will fail, but the remaining fields are still read, so the summary is
            // filled as far as possible; only ReadExtra is skipped.
            result = false;
        }
    }
    // A field is closed whenever it was opened, but its block is left only if entering it
    // succeeded. The blocks below keep the same pairing, without which later reads would start at
    // the wrong level.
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
            // Above 1003 a missing definition reads as 0 and not as the default set by ResetState.
            if (headerVersion > 1003) mTimeCodeDefinition = ReadIntField("TCDefinition", 0);
            LeaveReadBlock();
        }
        CloseReadField();
    }
    if (result && summary) result = summary->ReadExtra(*this);

    DropLevel(0);
    // The block is destroyed when this function returns, so the read state must not keep pointing
    // to it.
    mReader->currentBlock = nullptr;
    mReader->depth = 0;
    return result;
}

// 7400 gives 7, 4 and 0; 7099 gives 7, 0 and 99.
void FbxFieldFile::SplitVersion(int32_t version, int32_t& major, int32_t& minor, int32_t& revision) {
    major = version / 1000;
    minor = version % 1000 / 100;
    revision = version % 100;
}

}  // namespace vuvuvu
