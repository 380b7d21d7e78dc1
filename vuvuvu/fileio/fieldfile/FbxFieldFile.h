#pragma once
// The FBX field file on the reading side: one object opens a binary (32- or 64-bit
// records, CRC-checked or enciphered) or text file, checks its header, lists its
// sections, and lets readers walk the records of a section by name with typed reads.
// Binary and text files answer the same calls.

#include <cstdint>

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/base/FbxTimeValue.h"
#include "vuvuvu/fileio/fieldfile/FbxDecodeBudget.h"
#include "vuvuvu/fileio/fieldfile/FbxEmbeddedMedia.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldRecord.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldSections.h"
#include "vuvuvu/fileio/fieldfile/FbxSectionIdentity.h"

namespace vuvuvu {

class FbxDiskFile;
class FbxErrorState;
class FbxFieldBlock;
class FbxFieldFile;
class FbxFieldValues;
class FbxFileChannel;
class FbxAsciiBlockExtents;
class FbxEmbeddedFileCallback;
class FbxFolderLookup;
class FbxUserStream;

struct FbxCameraResolution {
    bool valid = false;
    FbxCharString cameraName;
    FbxCharString resolutionMode;
    double width = 0.0;
    double height = 0.0;
};

// Header facts copied out while the header is checked.
class FbxFileHeaderSummary {
public:
    virtual ~FbxFileHeaderSummary();
    virtual void Reset();
    // Called at the end of the header extension, the extension's block current, so a
    // derived summary can read more. False fails the open.
    virtual bool ReadExtra(FbxFieldFile& file);

    FbxCameraResolution cameraResolution;
    int32_t fbxVersion = 0;
    bool creationStampValid = false;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    FbxCharString creator;
    bool ioPlugin = false;
    bool ple = false;
    bool binary = false;
};

class FbxFieldFile {
public:
    static constexpr int32_t kDefaultTimeCodeDefinition = 127;
    static constexpr int32_t kDefaultCacheSizeKb = 8;
    // A decode budget of 0 stands for 64 times the file's size plus this; real files
    // decode to less than 10 times their size.
    static constexpr int64_t kDefaultDecodeBudget = 0;
    static constexpr int64_t kDecodeBudgetBase = int64_t(256) << 20;
    static constexpr int64_t kDecodeBudgetPerFileByte = 64;

    // The width of the file's records (wide for versions 7500 and later). The status is
    // the caller's and outlives the file; it is set to success here.
    FbxFieldFile(FbxRecordWidth width, FbxErrorState& status);
    virtual ~FbxFieldFile();
    FbxFieldFile(const FbxFieldFile&) = delete;
    FbxFieldFile& operator=(const FbxFieldFile&) = delete;

    // ---- opening (each resets the object first)
    // A "<path minus extension>.fbd" folder is opened as a project: its "Project.txt",
    // else "Project.bin". Files that are no FBX files fail.
    bool OpenProject(const char* path, void* context, bool checkCrc, bool openFirstSection,
                     FbxFileHeaderSummary* summary);
    // Files that are no FBX files read as text of version 1000.
    bool OpenFileForRead(const char* path, void* context, bool checkCrc, bool openFirstSection,
                         FbxFileHeaderSummary* summary);
    // A file object the caller opened; it is not owned.
    bool OpenFile(FbxDiskFile* file, void* context, bool checkCrc, bool openFirstSection,
                  FbxFileHeaderSummary* summary);
    bool OpenStream(FbxUserStream* stream, void* streamData, void* context, bool checkCrc,
                    bool openFirstSection, FbxFileHeaderSummary* summary);
    bool CheckHeader(bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                     FbxFileHeaderSummary* summary);

    bool OpenFirstSection() { return OpenSection(0); }
    // Index n opens section n + 1.
    bool OpenExtraSection(int32_t n) { return OpenSection(n + 1); }
    bool OpenSection(int32_t n);
    void CloseSection();
    // Written memory data is handed out only when both pointers are given.
    bool Close(void** data = nullptr, uint64_t* size = nullptr);

    bool CheckNodeId(const char* password);
    bool CheckCrc();

    // ---- settings and questions
    void SetCacheSize(int32_t kilobytes) { mCacheSizeKb = kilobytes; }
    // Bytes of decoded arrays one open file may hold at once, taken when a file is
    // opened. An array read past it is empty and sets code 7, and reading goes on.
    void SetDecodeBudget(int64_t bytes) { mDecodeBudgetSetting = bytes; }
    // The open file's budget.
    int64_t DecodeBudget() const { return mDecodeBudget.Limit(); }
    void SetVersion7Mode(bool on) { mVersion7Mode = on; }
    bool IsVersion7Mode() const { return mVersion7Mode; }
    // Named folders for the media folder, set by a reader for the length of a read.
    void SetReadContext(FbxFolderLookup* context) { mReadContext = context; }
    FbxFolderLookup* GetReadContext() const { return mReadContext; }
    void SetEmbeddedSceneMode(bool on) { mEmbeddedSceneMode = on; }
    bool IsEmbeddedSceneMode() const { return mEmbeddedSceneMode; }
    // The byte and 5-character key that unscramble section passwords.
    void SetNodeIdScrambling(const FbxNodeIdScrambling& scrambling) { mScrambling = scrambling; }
    const FbxNodeIdScrambling& NodeIdScrambling() const { return mScrambling; }

    bool IsBinary() const { return mBinary; }
    bool IsByteSwapped() const { return mByteSwapped; }
    bool IsVersionAbove1999() const { return mVersionAbove1999; }
    bool IsEncrypted() const { return mEncrypted; }
    bool HasPendingNodeId() const { return mNodeIdPending; }
    int32_t FileVersion() const { return mVersion; }
    int32_t CurrentSection() const { return mCurrentSection; }
    int32_t CurrentSectionVersion() const;
    int32_t ExtraSectionCount() const;
    int32_t SectionVersion(int32_t index) const;
    int32_t TimeCodeDefinition() const { return mTimeCodeDefinition; }
    bool NeedsTimeConversion() const { return mVersion != 7600 && mTimeCodeDefinition == 127; }
    static void SplitVersion(int32_t version, int32_t& major, int32_t& minor, int32_t& revision);
    // Year, month, day, hour, minute, second, millisecond of the open section.
    const int32_t* CreationTime() const { return mCreationTime; }
    void* Context() const { return mContext; }
    const FbxCharString& FullPath() const { return mFullPath; }
    const FbxCharString& FileName() const { return mFileName; }
    const FbxCharString& Folder() const { return mFolder; }

    // ---- paths, folders, creator text and time stamps (FbxFieldFilePaths.cpp)
    // The name joined to the file's folder, normalised.
    FbxCharString ResolveRelativePath(const char* name) const;
    // The path relative to the file's folder; unchanged when no file is open by path.
    FbxCharString RelativeToFileFolder(const char* path) const;
    // The file's path with its extension replaced by the given one (".fbm"), ending with
    // "/". When that folder is missing: empty without create; with create it is made,
    // and failing that code 1 is set and the path returned all the same. Empty when the
    // file has no path.
    FbxCharString MakeFileFolder(bool create, const char* extension);
    // The ".fbd" folder of the file when it exists, else empty.
    FbxCharString ProjectFolderPath();
    // "VUV UVU/DAZ Ovavida version 2020.3.7", with " build=0" when asked.
    static FbxCharString CreatorText(bool withBuild);
    // The creation time, each field clamped: "YYYY-MM-DD hh:mm:ss:mmm", and the 16
    // digits that section identities mix in.
    FbxCharString CreationTimeText() const;
    FbxCharString CompactTimeText() const;

    // ---- media folder and embedded files (FbxFieldFileMedia.cpp)
    // The callback is not owned.
    void SetMediaHandler(FbxEmbeddedFileCallback* callback) { mMedia.SetCallback(callback); }
    bool HasMediaHandler() const { return mMedia.Callback() != nullptr; }
    void SetMediaFolder(const char* folder) { mMedia.SetFolder(folder); }
    // The folder embedded media are written into, ending with "/". Without create, the
    // one known so far (maybe empty); with create and none known, it is chosen, made
    // and kept: the requested folder, the context's "EmbeddedFileProject", the file's
    // ".fbm" folder, "TemporaryFileProject", the temporary folder, each joined with
    // the file's name with ".fbm", the first that can be made.
    FbxCharString MediaFolder(bool create, const char* requested = nullptr);
    // "<media folder>templates/a/b" for "a.b.c", made when asked. Empty, with a warning,
    // for a name with a part that is no safe file name.
    FbxCharString MakeTemplatePath(const char* dottedName, bool create);
    // Called with the field holding an embedded file open: its raw values, in order,
    // are the file's bytes. The callback sees them first; unless it takes them, they are
    // written as the file-name part of `name` into `folder` (the media folder when none
    // is given), only ever inside it, and `name` and `relativeName` become the file
    // written and its path relative to the file's folder. A name is extracted once per
    // read; a second embedded file of the same file name goes into "1/", "2/" ...
    // `written` tells whether bytes were written by this call.
    virtual bool ExtractEmbeddedFile(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                                     bool* written, void* userData);
    // Whether anything was extracted since the file was opened.
    bool WasMediaExtracted() const { return mMedia.WasExtracted(); }

    // ---- navigation
    bool OpenReadField(const char* name);
    bool OpenReadFieldAt(const char* name, int32_t n);
    void CloseReadField();
    int32_t CountFields(const char* name) const;
    // False without children; false with code 7 when they do not load or would lie
    // deeper than kFbxAsciiMaxBlockDepth below the section's root, in either file form.
    bool EnterReadBlock();
    void LeaveReadBlock();
    void RewindReadBlock();
    // Nesting of the current block below the section's root block.
    int32_t BlockDepth() const { return mDepth; }

    // ---- values of the current occurrence, read at its cursor
    int32_t ValueCount() const;
    int32_t RemainingValueCount() const;
    char CurrentValueType() const;
    char ReadCharValue();
    uint8_t ReadByteValue();
    int16_t ReadShortValue();
    int32_t ReadIntValue();
    uint32_t ReadUIntValue();
    bool ReadBoolValue() { return ReadIntValue() != 0; }
    int64_t ReadInt64Value();
    uint64_t ReadUInt64Value();
    float ReadFloatValue();
    double ReadDoubleValue();
    // Valid until the next string, binary or array read of the same occurrence.
    const char* ReadStringValue();
    const char* ReadCStringValue() { return ReadStringValue(); }
    const void* ReadBinaryValue(int32_t& length);
    void ReadDoubles(double* out, int32_t n);
    void ReadVector3Value(double out[3]) { ReadDoubles(out, 3); }
    void ReadVector4Value(double out[4]) { ReadDoubles(out, 4); }
    FbxTimeValue ReadTimeValue();

    // ---- named fields: open, read, close; the default when absent
    bool ReadBoolField(const char* name, bool fallback) { return ReadIntField(name, fallback ? 1 : 0) != 0; }
    char ReadCharField(const char* name, char fallback);
    int32_t ReadIntField(const char* name, int32_t fallback);
    int64_t ReadInt64Field(const char* name, int64_t fallback);
    double ReadDoubleField(const char* name, double fallback);
    const char* ReadStringField(const char* name, const char* fallback = "");
    const char* ReadCStringField(const char* name, const char* fallback = "") {
        return ReadStringField(name, fallback);
    }
    FbxTimeValue ReadTimeField(const char* name);
    void ReadTimeSpanField(const char* name, FbxTimeValue& start, FbxTimeValue& stop);
    void ReadDoublesField(const char* name, double* out, const double* fallback, int32_t n);
    void ReadVector3Field(const char* name, double out[3], const double* fallback) {
        ReadDoublesField(name, out, fallback, 3);
    }

    // ---- arrays of the current occurrence: never null; count 0 when absent or
    // damaged. Valid until the next string, binary or array read of the occurrence.
    const uint8_t* ReadByteArrayValue(int32_t& count);
    const bool* ReadBoolArrayValue(int32_t& count);
    const int32_t* ReadIntArrayValue(int32_t& count);
    const uint32_t* ReadUIntArrayValue(int32_t& count);
    const float* ReadFloatArrayValue(int32_t& count);
    const double* ReadDoubleArrayValue(int32_t& count);
    const int64_t* ReadInt64ArrayValue(int32_t& count);

private:
    // How one element type is decoded from a binary value and converted from a text.
    using BinaryArrayDecoder = const void* (*)(FbxFieldValues& values, int32_t index, int32_t& count,
                                               bool byteSwapped);
    using TextConverter = void (*)(const char* text, void* slot);
    struct AsciiArrays;

    void ResetForOpen();
    void ResetState();
    bool FinishOpen(bool opened, bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                    FbxFileHeaderSummary* summary);
    bool Corrupted();
    bool ReadBinaryHeader(int32_t& version);
    bool ReadHeaderExtension(FbxFileHeaderSummary* summary, int64_t& after, bool& found);
    bool FindBinaryHeaderExtension(int64_t start, int64_t& childOffset, int64_t& childEnd, int64_t& after);
    bool LoadBlock(FbxFieldBlock* block, int32_t depth);
    void FreeSectionBlocks();
    void CheckSectionIdentity();
    void ReadNodeId();
    bool IsReadableVersion(int32_t version) const;

    FbxFieldValues* CurrentValues() const;
    bool Swapped() const;
    const void* ReadArray(char code, int32_t elementSize, BinaryArrayDecoder decode, TextConverter convert,
                          int32_t& count);
    void* DecodeAsciiArray(FbxFieldValues* values, int32_t index, int32_t elementSize, TextConverter convert,
                           int32_t& count);
    void KeepAsciiArray(const FbxFieldValues* owner, FbxOwnedBlock<void> data, int64_t bytes);
    void DropLevel(int32_t depth);

    FbxErrorState& mStatus;  // the caller's
    FbxFileChannel* mRootChannel = nullptr;
    FbxFileChannel* mCurrentChannel = nullptr;
    FbxFieldBlock* mSectionRoot = nullptr;
    FbxFieldBlock* mCurrentBlock = nullptr;
    FbxFieldBlock* mKeptBlock = nullptr;  // section 0's root, kept loaded once read
    FbxRecordWidth mWidth;
    FbxDynArray<FbxFieldSection> mSections;
    int32_t mCurrentSection = -1;
    bool mVersionAbove1999 = false;
    bool mBinary = false;
    bool mByteSwapped = false;
    bool mEncrypted = false;
    int32_t mCacheSizeKb = kDefaultCacheSizeKb;
    int64_t mDecodeBudgetSetting = kDefaultDecodeBudget;
    FbxDecodeBudget mDecodeBudget;
    bool mVersion7Mode = false;
    int32_t mTimeCodeDefinition = kDefaultTimeCodeDefinition;
    int32_t mVersion = 7700;
    FbxCharString mFolder, mFileName, mFullPath;
    void* mContext = nullptr;
    FbxFolderLookup* mReadContext = nullptr;  // not owned
    int32_t mCreationTime[7] = {};
    bool mNodeIdPending = false;
    FbxDynArray<char> mNodeId;  // scrambled, as stored
    FbxNodeIdScrambling mScrambling;
    FbxEmbeddedMedia mMedia;
    bool mEmbeddedSceneMode = false;

    int32_t mDepth = 0;
    FbxAsciiBlockExtents* mExtents = nullptr;
    // Decoded text arrays, kept per block level like the occurrence buffers of binary
    // arrays: one per occurrence, freed when the level's block is left.
    FbxOwned<AsciiArrays> mAsciiArrays;
};

}  // namespace vuvuvu
