// Creating field files: the header, the header extension, the key block of an
// enciphered file, sections with their identity and their ends, and passwords.

#include <cstring>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxRandomBytes.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxDateTimeRecord.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxCipherFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteState.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

namespace vuvuvu {

namespace {

using binary_layout::kFooterBlockBytes;
using binary_layout::kFooterMagic;
using binary_layout::kKeyBlockBytes;
using binary_layout::kKeyOffset;
using binary_layout::kMagic;
constexpr char kUnableToCreate[] = "Unable to create file '%s'";

struct VersionTag {
    const char* tag;
    int32_t version;
};

constexpr VersionTag kVersionTags[] = {
    {"FBX202000", 202000},      {"FBX201900", 201900}, {"FBX201800", 201800},    {"FBX201600", 201600},
    {"FBX201400", 201400},      {"FBX201300", 201300}, {"FBX201200", 201200},    {"FBX201100", 201100},
    {"FBX201000", 201000},      {"FBX200900", 200900}, {"FBX200611", 200611},    {"FBX200608", 200608},
    {"FBX200602_MB75", 200602}, {"FBX60_MB60", 6000},  {"FBX200508_MB70", 2005},
};

// Lowest byte first, whatever the host's order: 7700 is 0x1E14 and is stored as 14 1E 00 00.
void StoreInt32(unsigned char* out, uint32_t value) {
    for (int k = 0; k < 4; ++k) out[k] = static_cast<unsigned char>(value >> (8 * k));
}

// The order from year to millisecond is fixed: WriteHeader pairs each slot with kTimeParts by
// index, so a change here needs the same change there.
void ReadClock(int32_t time[7]) {
    FbxDateTimeRecord now;
    now.SetNow();
    const int32_t parts[7] = {now.year,   now.month,  now.day,        now.hour,
                              now.minute, now.second, now.millisecond};
    std::memcpy(time, parts, sizeof parts);
}

}  // namespace

// ---------------------------------------------------------------- versions

int32_t FbxFieldFile::WrittenVersion(int32_t version) {
    // Maps a requested version to one that is written: a listed one stays, 7000 and 7099 become
    // 7100, and anything else, 0 included, becomes 7700. So 6000 gives 7700, not the nearest older
    // version.
    switch (version) {
        case 5800:
        case 6100:
        case 7100:
        case 7200:
        case 7300:
        case 7400:
        case 7500:
        case 7600:
        case 7700:
            return version;
        case 7000:
        case 7099:
            return 7100;
        default:
            return 7700;
    }
}

// Exact, case-sensitive lookup: "FBX201900" gives 201900, while "fbx201900", null and empty text
// give -1. WrittenVersion does not know these numbers and would turn 201900 into 7700.
int32_t FbxFieldFile::FileVersionTag(const char* tag) {
    if (!tag || !*tag) return -1;
    for (const VersionTag& known : kVersionTags) {
        if (std::strcmp(known.tag, tag) == 0) return known.version;
    }
    return -1;
}

// ---------------------------------------------------------------- creating

bool FbxFieldFile::CreateFileFromName(const char* path, WriterKind writer, int32_t version, bool binary,
                                      bool encrypt, const FbxFileHeaderSummary* summary) {
    ResetForOpen();
    FbxCharString given(path ? path : "");
    FbxCharString extension = FbxFilePath::ExtensionPart(given.Text());
    // The ending is added, not swapped: "scene.txt" becomes "scene.txt.fbx", while "scene.FBX" and
    // "scene.tmp" stay as they are.
    if (extension.CompareIgnoringCase("fbx") != 0 && extension.CompareIgnoringCase("tmp") != 0) {
        given.AppendText(".fbx");
    }
    mFullPath = given;
    mFolder = FbxFilePath::FolderPart(given.Text());
    mFileName = FbxFilePath::FileNamePart(given.Text(), true);

    bool opened = false;
    // An empty or null path has become ".fbx" by now, so the caller's own path is tested;
    // otherwise a file of that name would be deleted and created. opened then stays false and
    // StartCreatedFile reports the failure.
    if (path && *path) {
        // A file or a link of the name goes (the link itself); a folder stays.
        FbxDeleteFile(given.Text());
        // Only a real project folder goes: the tree deletion never follows a link, not
        // even one standing for the folder itself.
        FbxFilePath::DeleteFolderTree(FbxFilePath::SwapExtension(given.Text(), ".fbd").Text());
        // Our own write buffer stands in for a file cache. Only the cipher reads back
        // what was written; a file opened for reading too would read a block around
        // every record completed behind the buffer.
        opened = mRootChannel->Open(given.Text(),
                                    binary && encrypt ? FbxOpenMode::eCreateReadWrite : FbxOpenMode::eCreate,
                                    binary, 0);
    }
    return StartCreatedFile(writer, version, binary, encrypt, summary, opened);
}

bool FbxFieldFile::CreateFileOnStream(FbxUserStream* stream, void* streamData, WriterKind writer,
                                      int32_t version, bool binary, bool encrypt,
                                      const FbxFileHeaderSummary* summary) {
    ResetForOpen();
    bool opened = mRootChannel->OpenStream(stream, streamData, binary ? "w+b" : "w+t");
    return StartCreatedFile(writer, version, binary, encrypt, summary, opened);
}

// Both ways of creating end here, also with opened false, so a failure to open takes the same path
// of error, failed mark and Close. The clock, version and flags must be set before WriteHeader,
// which reads them.
bool FbxFieldFile::StartCreatedFile(WriterKind writer, int32_t version, bool binary, bool encrypt,
                                    const FbxFileHeaderSummary* summary, bool opened) {
    if (!mWriter) mWriter = FbxMakeOwned<FbxFieldWriteState>();
    mWriter->Reset();
    // Read once, so the header's time stamp and the first section's FileId come from the same
    // values.
    ReadClock(mCreationTime);
    mBinary = binary;
    mEncrypted = binary && encrypt;
    mByteSwapped = false;
    // A version given is the version written; without one the summary's decides.
    mVersion = WrittenVersion(version != 0 ? version : summary ? summary->fbxVersion : 0);
    mVersionAbove1999 = true;
    mAccessMode = AccessMode::Write;
    bool created = opened;
    if (!opened) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, kUnableToCreate, mFullPath.Text());
    } else if (binary && (mVersion >= 7500) != (mWidth == FbxRecordWidth::eWide)) {
        // A file whose record width does not fit its version would not read back.
        mStatus.SetCodeAndMessage(eFbxInvalidParameter, "Version %d needs %s-bit records", mVersion,
                                  mVersion >= 7500 ? "64" : "32");
        // Versions from 7500 need wide records and lower ones narrow records, so 7400 with eWide
        // stops here. A text file is not tested for its width.
        created = false;
    } else {
        created = WriteHeader(writer, summary);
    }
    if (created) return true;
    mWriter->failed = true;
    Close();
    return false;
}

bool FbxFieldFile::WriteHeader(WriterKind writer, const FbxFileHeaderSummary* summary) {
    if (!mCurrentChannel || !mRootChannel->RootIsOpen()) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, kUnableToCreate, mFullPath.Text());
        return false;
    }
    mWriter->output.Start(mCurrentChannel, OffsetLimit());
    mWriter->writingOpen = true;
    int32_t major, minor, revision;
    SplitVersion(mVersion, major, minor, revision);
    if (mBinary) {
        // 27 bytes in all: 20 from kMagic, a 0, 0x1A, another 0, then the version in bytes 23 to
        // 26, lowest byte first.
        unsigned char header[27] = {};
        std::memcpy(header, kMagic, 20);
        header[21] = 0x1A;
        // Every version we write is one we read; older writers put 3000 here for
        // versions below 6000, which no reader takes together with its "FBXVersion".
        StoreInt32(header + 23, uint32_t(mVersion));
        Put(header, sizeof header);
    } else {
        char line[64];
        std::snprintf(line, sizeof line, " FBX %d.%d.%d project file", major, minor, revision);
        WriteComment(line);
        WriteComment(" ----------------------------------------------------");
        WriteComment("");
    }

    BeginWriteField("FBXHeaderExtension");
    BeginWriteBlock();
    WriteIntField("FBXHeaderVersion", mVersion < 7700 ? 1003 : 1004);
    WriteIntField("FBXVersion", mVersion);
    // Stands in the plain part of the file, ahead of the key block, so it can be read before
    // anything is deciphered.
    if (mBinary) WriteIntField("EncryptionType", mEncrypted ? 1 : 0);
    if (summary && summary->cameraResolution.valid && !summary->cameraResolution.resolutionMode.IsEmpty()) {
        const FbxCameraResolution& camera = summary->cameraResolution;
        BeginWriteField("CurrentCameraResolution");
        BeginWriteBlock();
        WriteStringField("CameraName", camera.cameraName.Text());
        WriteStringField("CameraResolutionMode", camera.resolutionMode.Text());
        WriteDoubleField("CameraResolutionW", camera.width);
        WriteDoubleField("CameraResolutionH", camera.height);
        EndWriteBlock();
        EndWriteField();
    }
    BeginWriteField("CreationTimeStamp");
    BeginWriteBlock();
    WriteIntField("Version", 1000);
    static const char* const kTimeParts[7] = {"Year",   "Month",  "Day",        "Hour",
                                              "Minute", "Second", "Millisecond"};
    for (int k = 0; k < 7; ++k) WriteIntField(kTimeParts[k], mCreationTime[k]);
    EndWriteBlock();
    EndWriteField();
    WriteStringField("Creator", CreatorText(false).Text());
    // The time-code definition decides how the file's times read back, so every file
    // that can carry it does.
    if (mVersion >= 7700 || writer == WriterKind::OtherWriter) {
        BeginWriteField("OtherFlags");
        BeginWriteBlock();
        if (mVersion >= 7700) WriteIntField("TCDefinition", kDefaultTimeCodeDefinition);
        if (writer == WriterKind::OtherWriter) WriteIntField("FlagIOPlugin", 1);
        EndWriteBlock();
        EndWriteField();
    }
    EndWriteBlock();
    EndWriteField();
    mTimeCodeDefinition = kDefaultTimeCodeDefinition;

    // Must follow the header extension and come before the first section is noted, because section
    // 0 starts after the key block, where the enciphered bytes begin.
    if (mEncrypted && !WriteKeyBlock()) return false;
    mReader->sections.Resize(0);
    mReader->sections.Append(FbxFieldSection{mWriter->output.Tell(), mVersion});
    mCurrentSection = 0;
    if (mBinary && !WriteSectionIdentity()) return false;
    return !mStatus.IsError();
}

bool FbxFieldFile::WriteKeyBlock() {
    // The null record ends the header extension; everything after the key block is
    // enciphered.
    const int32_t fieldBytes = mWidth == FbxRecordWidth::eWide ? 8 : 4;
    // Sized for wide records: three 8-byte fields and one byte make 25. Narrow records use 3 * 4 +
    // 1 = 13 of them.
    unsigned char zeros[25] = {};
    CompleteRecord(0, uint64_t(mWriter->output.Tell()));
    mWriter->levels[0] = FbxFieldWriteState::Level();
    Put(zeros, 3 * fieldBytes + 1);
    unsigned char keyBlock[kKeyBlockBytes];
    // The whole block is random, and the cipher gets it from kKeyOffset on. The block goes out
    // before the cipher channel exists, since a reader must get the key unenciphered.
    if (!FbxFillRandomBytes(keyBlock, sizeof keyBlock)) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, "No random key could be made for '%s'", mFileName.Text());
        return false;
    }
    Put(keyBlock, sizeof keyBlock);
    // The buffer must be emptied into the plain channel first. Bytes left in it would pass through
    // the cipher later, and Tell would give a cipherStart too low.
    if (!mWriter->output.Stop()) {
        std::memset(keyBlock, 0, sizeof keyBlock);
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    const int64_t cipherStart = mCurrentChannel->Tell();
    // The new channel takes over the old chain, so the raw mCurrentChannel must be pointed at the
    // new top before the buffer starts again.
    mChannelChain = FbxMakeOwned<FbxCipherFileChannel>(keyBlock + kKeyOffset, cipherStart,
                                                       std::move(mChannelChain), FbxChannelState::eWriting);
    mCurrentChannel = mChannelChain.get();
    std::memset(keyBlock, 0, sizeof keyBlock);
    mWriter->output.Start(mCurrentChannel, OffsetLimit());
    // The cipher channel must carry on at the same file offset, as the offsets written after it go
    // on from those before it.
    if (mCurrentChannel->Tell() != cipherStart || mRootChannel->RootHasError()) {
        mStatus.SetCodeDefault(eFbxUnknownError);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- sections

bool FbxFieldFile::WriteSectionIdentity() {
    // The copy keeps one time for the whole section. WriteSectionEnd derives the footer code from
    // it, and with another time that code would no longer belong to this FileId.
    std::memcpy(mWriter->sectionTime, mCreationTime, sizeof mCreationTime);
    char timeText[FbxSectionIdentity::kBytes + 1];
    FbxSectionIdentity::CompactTimeText(mWriter->sectionTime, timeText);
    unsigned char fileId[FbxSectionIdentity::kBytes];
    FbxSectionIdentity::Mix(FbxSectionIdentity::kFileIdSeed, reinterpret_cast<const unsigned char*>(timeText),
                            fileId);
    WriteRawField("FileId", fileId, sizeof fileId);
    char creationTime[FbxSectionIdentity::kCreationTimeChars + 1];
    FbxSectionIdentity::CreationTimeText(mWriter->sectionTime, creationTime);
    WriteStringField("CreationTime", creationTime);
    WriteStringField("Creator", CreatorText(true).Text());
    return !mStatus.IsError();
}

void FbxFieldFile::WriteSectionEnd() {
    FbxFieldWriteState& writer = *mWriter;
    if (writer.recordDepth != 0 && !mStatus.IsError()) {
        mStatus.SetCodeAndMessage(eFbxInvalidParameter, "Write field error : Block not closed");
    }
    if (!CanWrite()) return;
    const int32_t fieldBytes = mWidth == FbxRecordWidth::eWide ? 8 : 4;
    // One zeroed array serves the null record, the padding and the footer block. StoreInt32 fills
    // it last, because the first two uses need zeros.
    unsigned char bytes[kFooterBlockBytes] = {};
    CompleteRecord(0, uint64_t(writer.output.Tell()));
    writer.levels[0] = FbxFieldWriteState::Level();
    Put(bytes, 3 * fieldBytes + 1);

    char timeText[FbxSectionIdentity::kBytes + 1];
    FbxSectionIdentity::CompactTimeText(writer.sectionTime, timeText);
    const auto* time = reinterpret_cast<const unsigned char*>(timeText);
    unsigned char fileId[FbxSectionIdentity::kBytes], mixed[FbxSectionIdentity::kBytes];
    unsigned char footerCode[FbxSectionIdentity::kBytes];
    // Rebuilds the FileId just as WriteSectionIdentity made it, then mixes it with kFooterKey and
    // that result with the time. Each step takes the former result, so the order matters.
    FbxSectionIdentity::Mix(FbxSectionIdentity::kFileIdSeed, time, fileId);
    FbxSectionIdentity::Mix(fileId, FbxSectionIdentity::kFooterKey, mixed);
    FbxSectionIdentity::Mix(mixed, time, footerCode);
    Put(footerCode, sizeof footerCode);

    // Gives 1 to 16 bytes, never 0: offset 165 gets 11 and lands on 176, while offset 160 gets a
    // full 16. The footer block thus starts at a multiple of 16, which AppendToExistingFile counts
    // on.
    const int64_t padding = 16 - writer.output.Tell() % 16;
    Put(bytes, padding);
    const FbxFieldSection& section = mReader->sections[mCurrentSection];
    // Measured from the section's start to the end of the padding: start 1000 and offset 5008 give
    // 4008. The first section stores 0 instead, which is how AppendToExistingFile knows it.
    const int64_t length = mCurrentSection == 0 ? 0 : writer.output.Tell() - section.start;
    StoreInt32(bytes, uint32_t(length));
    StoreInt32(bytes + 4, uint32_t(section.version));
    Put(bytes, sizeof bytes);
    Put(kFooterMagic, sizeof kFooterMagic);
    writer.output.Flush();
    CheckWritten(false);
}

void FbxFieldFile::EndWrittenSection() {
    if (!mWriter || !mWriter->writingOpen) return;
    if (mBinary && mCurrentSection >= 0) WriteSectionEnd();
    mWriter->writingOpen = false;
}

bool FbxFieldFile::OpenSectionForWriting(bool replaceLast) {
    // Needs a binary file with no section open, meaning mCurrentSection is below 0. While
    // creating, replaceLast has no effect and the section is appended at the current offset; an
    // existing file must be unenciphered and opened for both reading and writing.
    if (!mBinary || mCurrentSection >= 0 || !mRootChannel || !mRootChannel->RootIsOpen() ||
        mStatus.IsError()) {
        return false;
    }
    if (mAccessMode == AccessMode::Write) {
        if (!Writing()) return false;
        mReader->sections.Append(FbxFieldSection{mWriter->output.Tell(), mVersion});
    } else if (mAccessMode != AccessMode::ReadWrite || mEncrypted || !AppendToExistingFile(replaceLast)) {
        return false;
    }
    mCurrentSection = mReader->sections.Count() - 1;
    mWriter->writingOpen = true;
    mWriter->nodeIdWritten = false;
    // Counts left from an earlier section would make WriteNodeId refuse and WriteSectionEnd report
    // an open block.
    mWriter->recordDepth = mWriter->blockDepth = mWriter->valueCounter = 0;
    mWriter->levels[0] = FbxFieldWriteState::Level();
    if (WriteSectionIdentity()) return true;
    mReader->sections.Resize(mCurrentSection, true);
    mCurrentSection = -1;
    mWriter->writingOpen = false;
    return false;
}

bool FbxFieldFile::AppendToExistingFile(bool replaceLast) {
    if (!mWriter) mWriter = FbxMakeOwned<FbxFieldWriteState>();
    mWriter->Reset();
    FbxFileChannel& channel = *mCurrentChannel;
    if (channel.Seek(0, FbxSeekOrigin::eEnd) != 0) return false;
    const int64_t end = channel.Tell();
    // Finds where the last footer should start: up to 15 stray bytes at the end are rounded off,
    // then the block and 16 bytes of magic are stepped over. A file too short gives a negative
    // start and counts as having no footer.
    const int64_t blockStart = end - end % 16 - (kFooterBlockBytes + 16);
    unsigned char footer[kFooterBlockBytes + 16];
    bool found = blockStart >= 0 && channel.Seek(blockStart) == 0 &&
                 channel.Read(footer, sizeof footer) == sizeof footer &&
                 std::memcmp(footer + kFooterBlockBytes, kFooterMagic, sizeof kFooterMagic) == 0;
    // A stored length of 0 marks the first section. found is tested first because footer holds
    // nothing usable without it.
    const bool lastIsFirst = found && footer[0] == 0 && footer[1] == 0 && footer[2] == 0 && footer[3] == 0;
    channel.Seek(end);
    mWriter->output.Start(&channel, OffsetLimit());
    if (found && replaceLast && !lastIsFirst && mReader->sections.Count() > 1) {
        const int64_t start = mReader->sections[mReader->sections.Count() - 1].start;
        // The buffer is stopped before the cut and started after it, so that it goes on from the
        // end of the shortened file.
        mWriter->output.Stop();
        if (channel.Seek(start) != 0 || !channel.Truncate(start)) {
            mStatus.SetCodeDefault(eFbxUnknownError);
            return false;
        }
        mReader->sections[mReader->sections.Count() - 1].version = mVersion;
        mWriter->output.Start(&channel, OffsetLimit());
    } else {
        if (!found) {
            // The content already there gets the end a section needs to be found.
            unsigned char bytes[kFooterBlockBytes] = {};
            Put(bytes, 16 - end % 16);
            // The length before it stays 0, so the old content is marked as the first section.
            StoreInt32(bytes + 4, uint32_t(mVersion));
            Put(bytes, sizeof bytes);
            Put(kFooterMagic, sizeof kFooterMagic);
            if (!mWriter->output.Flush()) {
                mStatus.SetCodeDefault(eFbxUnknownError);
                return false;
            }
        }
        mReader->sections.Append(FbxFieldSection{mWriter->output.Tell(), mVersion});
    }
    // A fresh time gives the added section its own CreationTime and FileId; WriteSectionIdentity
    // copies it next.
    ReadClock(mCreationTime);
    return true;
}

bool FbxFieldFile::WriteNodeId(const char* password) {
    // Allowed once per section, and only between records, while recordDepth and valueCounter are
    // both 0.
    if (!CanWrite() || !mBinary || mWriter->nodeIdWritten || !password || !*password ||
        mWriter->recordDepth != 0 || mWriter->valueCounter != 0 || mCurrentSection < 0) {
        return false;
    }
    const int64_t length = int64_t(std::strlen(password));
    FbxDynArray<char> scrambled;
    scrambled.Resize(int32_t(length));
    unsigned char previous = 0;
    for (int64_t i = 0; i < length; ++i) {
        auto plain = static_cast<unsigned char>(password[i]);
        // Each byte is chained to the scrambled byte before it: byte 0 uses initialByte, and byte
        // 7 uses scrambled byte 6 and key[7 % 5], which is key[2]. key[0] first comes in at byte
        // 5. XOR with the same values turns it back.
        previous = i == 0 ? static_cast<unsigned char>(plain ^ mScrambling.initialByte)
                          : static_cast<unsigned char>(plain ^ previous ^ mScrambling.key[i % 5]);
        scrambled[int32_t(i)] = static_cast<char>(previous);
    }
    // Stored as bytes with their length: a scrambled byte may be 0, and the text must
    // not be taken apart at a "::".
    BeginWriteField("NodeId");
    WriteStringBytes(scrambled.Data(), length);
    EndWriteField();
    std::memset(scrambled.Data(), 0, size_t(length));
    mWriter->nodeIdWritten = !mStatus.IsError();
    return mWriter->nodeIdWritten;
}

// ---------------------------------------------------------------- closing

bool FbxFieldFile::FlushWriting() {
    if (!mWriter || !mWriter->output.Active()) return true;
    bool flushed = mWriter->output.Stop();
    if (!flushed && !mStatus.IsError()) mStatus.SetCodeDefault(eFbxUnknownError);
    if (!flushed) mWriter->failed = true;
    // A failure from an earlier step also gives false, even when this flush went well.
    return !mWriter->failed && !mStatus.IsError();
}

bool FbxFieldFile::EndWriting(bool complete, bool closed) {
    // A close that fails after writing may have lost data, so an error is recorded and complete
    // becomes false. In Read mode the close result is not looked at.
    if (mAccessMode != AccessMode::Read && !closed) {
        if (!mStatus.IsError()) mStatus.SetCodeDefault(eFbxUnknownError);
        complete = false;
    }
    if (mWriter) mWriter->Reset();
    mAccessMode = AccessMode::Read;
    return complete;
}

}  // namespace vuvuvu
