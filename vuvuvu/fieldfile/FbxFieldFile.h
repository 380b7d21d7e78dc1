#pragma once
// The FBX field file on the reading side: one object opens a binary (32- or 64-bit
// records, CRC-checked or enciphered) or text file, checks its header, lists its
// sections, and lets readers walk the records of a section by name with typed reads.
// Binary and text files answer the same calls.

#include <cstdint>
#include <string_view>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/time/FbxTimeValue.h"
#include "vuvuvu/fieldfile/FbxBinaryDataSink.h"
#include "vuvuvu/fieldfile/FbxFieldRecord.h"
#include "vuvuvu/fieldfile/FbxNodeIdScrambling.h"

namespace vuvuvu {

class FbxAsciiStatement;
class FbxDiskFile;
class FbxErrorState;
class FbxFieldBlock;
class FbxFieldFile;
class FbxFieldValues;
class FbxFileChannel;
struct FbxFieldReadState;
struct FbxFieldWriteState;
enum class FbxArrayElement : int32_t;
class FbxEmbeddedFileHandler;
class FbxFolderLookup;
class FbxReplacingFileSet;
class FbxTaskPool;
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
    static constexpr int32_t kDefaultDecodeThreads = 1;

    // The width of the file's records (wide for versions 7500 and later). The status is
    // the caller's and outlives the file; it is set to success here.
    FbxFieldFile(FbxRecordWidth width, FbxErrorState& status);
    // Closes what is open without finishing it: a file being written ends whole
    // only through Close.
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
    // The account every array read spends the bytes it decodes from, whether the file
    // or the caller keeps them; the readers spend what they build from them besides.
    // An array read past its limit is empty and sets code 7. Set, the caller's account
    // is the one every file opened from here on spends from: not owned, it outlives
    // the file's reads, keeps its own limit, and what it spent stays spent from one
    // open to the next. Without one (null), each open opens the file's own at
    // FbxMemoryAccount::LimitForFileSize of the file's size.
    void SetMemoryAccount(FbxMemoryAccount* account);
    // The account the open file spends from, the caller's or its own.
    const FbxMemoryAccount& MemoryAccount() const;
    // Threads that inflate compressed arrays, the caller's included: 1 (the default)
    // inflates each array on the caller's thread as it is read, 0 takes one per
    // processor core the process may run on. More threads decode a record's arrays
    // ahead and hold them until read, which costs memory the read does not otherwise
    // hold, so they are a choice. Arrays read are the same whatever the number, and
    // so are the status and the account a read leaves. Taken when a section opens.
    void SetDecodeThreads(int32_t threads) { mDecodeThreads = threads; }
    int32_t DecodeThreads() const { return mDecodeThreads; }
    // FBX 7 mode: files of version 7 open (without it they fail with code 6), and
    // files are written with FBX 7's line widths and array forms. Off by default.
    void SetVersion7Mode(bool on) { mVersion7Mode = on; }
    bool IsVersion7Mode() const { return mVersion7Mode; }
    // Named folders for the media folder, set by a reader for the length of a read.
    void SetReadContext(FbxFolderLookup* context);
    FbxFolderLookup* GetReadContext() const;
    void SetEmbeddedSceneMode(bool on);
    bool IsEmbeddedSceneMode() const;
    // FBX 5 files of the early layout (before 5.8, or 5.8.0 without "Definitions") keep
    // their models at top level; their reader says so, and every open clears it.
    bool IsEarlyLayout() const { return mEarlyLayout; }
    // Scenes being read from blocks of this file while it is read itself (a pose's
    // embedded scene inside another's); the importer bounds the nesting.
    int32_t EmbeddedImportDepth() const { return mEmbeddedImportDepth; }
    // The byte and 5-character key that scramble section passwords when written and
    // unscramble them when checked; FbxNodeIdScrambling's defaults until set.
    void SetNodeIdScrambling(const FbxNodeIdScrambling& scrambling) { mScrambling = scrambling; }
    const FbxNodeIdScrambling& NodeIdScrambling() const { return mScrambling; }

    bool IsBinary() const { return mBinary; }
    // The caller's status record, into which readers of the file's content report.
    FbxErrorState& Status() const { return mStatus; }
    bool IsByteSwapped() const { return mByteSwapped; }
    bool IsVersionAbove1999() const { return mVersionAbove1999; }
    bool IsEncrypted() const { return mEncrypted; }
    bool HasPendingNodeId() const;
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
    // A name the file stores (its backslashes separators, as where it was written)
    // joined to the file's folder, normalised.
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
    void SetMediaHandler(FbxEmbeddedFileHandler* callback);
    bool HasMediaHandler() const;
    void SetMediaFolder(const char* folder);
    // The set that stages each media file and folder the extraction makes in its
    // media folder (FbxReplacingFileSet::StageMediaIn): nothing at a final name is
    // made before the set's commit. Not owned; null (the default) for none.
    void SetMediaStage(FbxReplacingFileSet* set);
    // The media file the read made at the path, while staged, opened for reading in
    // `file` (closed) from the set's run folder open, so up to its final path's limit,
    // as media are staged: false when it is not staged (the path itself reads it);
    // true when it is, `file` open, or closed where the system refused it: the read
    // then fails naming the file and the system's reason
    // (FbxFieldReadProtocol::CheckMediaMade). Throws std::bad_alloc.
    bool OpenStagedMedia(const char* path, FbxDiskFile& file);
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
    // `written` tells whether bytes were written by this call. Memory refused while the
    // bytes are gathered throws std::bad_alloc, as anywhere in a read. A file that
    // cannot be made, written or named in its folder sets code 1 with "<path>: <the
    // system's reason>" (the path relative to the file's folder) and fails the read
    // (FbxFieldReadProtocol::CheckMediaMade); a name left out on purpose (an unsafe
    // one) is said in the status's history and in the record of the read's media.
    // The bytes are all there or none is extracted: a value that is empty beside
    // others, text that is no base64 as a whole or a value that runs past its record
    // fails the read the same way, "Embedded file '<name>': its "Content" value 2 of 3
    // is empty". One empty value, or none, is a file of no bytes.
    virtual bool ExtractEmbeddedFile(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                                     bool* written, void* userData);
    // The same for bytes the caller gathered itself: one record of handled names and
    // one set of rules for every embedded file.
    // `writeFailed`, when given, tells whether a file was made and its bytes could not
    // all be written or named (no room, past the file-size limit): nothing of it is left.
    bool ExtractEmbeddedBytes(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                              const void* data, uint64_t size, bool* written, void* userData,
                              bool* writeFailed = nullptr);
    // The same for an "Embedding" section's file, its "Content" the open field, its
    // bytes read by ReadBinaryData with the count its first value declares. Bytes that
    // are not all there as they say are damage: nothing is extracted, and the read is
    // to fail naming the file and the field (FbxFieldReadProtocol::CheckMediaMade), as
    // it is for such a chunk of ExtractEmbeddedFile.
    bool ExtractEmbeddedChunks(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                               bool* written, void* userData, bool* writeFailed = nullptr);
    // The bytes of the open field's chunks, the raw values of the "BinaryData" fields
    // of its block in order, into the sink: all of them, each chunk whole, or none. A
    // chunk that is empty beside others, runs past its record or decodes only in part
    // (text that is no base64 as a whole, or quoted with a quote left open or text
    // beside its quotes), or bytes that do not stand to the `declared` count as `rule`
    // says (-1: the record declares none that is a whole number) are damage: false,
    // `damage` saying why as "its "BinaryData" chunk 2 of 3 is empty". False with
    // `damage` empty when the sink refuses the bytes. The chunks are measured first and
    // copied into one block made once, so the bytes are held once.
    bool ReadBinaryData(int64_t declared, FbxDeclaredBytes rule, FbxBinaryDataSink& sink,
                        FbxCharString& damage);
    // The value at the cursor as a count of bytes, a whole number of at least 0; -1
    // for any other value or none. The cursor moves past it.
    int64_t ReadByteCountValue();
    // Whether anything was extracted since the file was opened.
    bool WasMediaExtracted() const;
    // Takes back what extraction made since the file was opened, for a read that
    // failed: the files it wrote, then the folders it made for them, each once empty;
    // a file it replaced comes back as it was. Folders that were there stay, and so
    // does what a reader took away to remove itself. Needs no memory; never throws.
    void RemoveExtractedMedia() noexcept;

    // ---- navigation
    bool OpenReadField(const char* name);
    bool OpenReadFieldAt(const char* name, int32_t n);
    void CloseReadField();
    int32_t CountFields(const char* name) const;
    // The records of the current block in file order, for walkers that know no names:
    // their count, and record i's name with its number among the records of that name,
    // as OpenReadFieldAt takes them. Names differing only in letter case read as the
    // block's first spelling. Null outside the block.
    int32_t FieldCount() const;
    const char* FieldNameAt(int32_t i, int32_t* occurrence = nullptr) const;
    // False without children; false with code 7 when they do not load or would lie
    // deeper than kFbxAsciiMaxBlockDepth below the section's root, in either file form.
    bool EnterReadBlock();
    void LeaveReadBlock();
    void RewindReadBlock();
    // Nesting of the current block below the section's root block.
    int32_t BlockDepth() const;

    // ---- values of the current occurrence, read at its cursor
    int32_t ValueCount() const;
    int32_t RemainingValueCount() const;
    char CurrentValueType() const;
    char ReadCharValue();
    // The numeric reads take a text value as a numeric list of the type takes its
    // values: one that is no number, no whole number where a whole number is read, or
    // a whole number beyond both the signed and the unsigned range of the read's width
    // (a whole number within either reads as its bits), reads as 0, sets code 7 and is
    // named when the read ends.
    uint8_t ReadByteValue();
    int16_t ReadShortValue();
    // The 16 bits of a short, as WriteUShortValue (or WriteShortValue) gave them.
    uint16_t ReadUShortValue();
    int32_t ReadIntValue();
    uint32_t ReadUIntValue();
    bool ReadBoolValue() { return ReadIntValue() != 0; }
    int64_t ReadInt64Value();
    uint64_t ReadUInt64Value();
    float ReadFloatValue();
    double ReadDoubleValue();
    // A number read as its type code stores it, with one look-up of the occurrence: a
    // whole number ('C', 'Z', 'B', 'Y', 'I', 'L') as ReadInt64Value reads it into
    // `whole`, a real ('F', 'D') as ReadFloatValue or ReadDoubleValue reads it into
    // `real`, and the cursor moves on. Any other value stays at the cursor. Answers the
    // type code, as CurrentValueType does.
    char ReadNumberAsStored(int64_t& whole, double& real);
    // The numbers from the cursor, `count` at most, in one pass when every value of the
    // occurrence is a binary number of one type (lists of plain values, as older writers
    // store arrays): each read as ReadNumberAsStored reads it, kept as a double, or as an
    // int32 with whole numbers and truncated reals saturated (NaN 0). The cursor moves
    // past them. -1, the cursor unmoved, for any other binary occurrence. The values of
    // a text occurrence are read as numbers the same way, as ReadDoubleValue or
    // ReadInt64Value reads them; a value that is no number reads as 0 and marks the
    // read damaged, as a numeric list of a text file holds numbers only.
    int32_t ReadUniformNumbers(double* out, int32_t count);
    int32_t ReadUniformNumbers(int32_t* out, int32_t count);
    // Valid until the next string, binary or array read of the same occurrence.
    const char* ReadStringValue();
    // The same text without its copy, not terminated: valid while the record's block
    // stays loaded, or, for a text stored as name and class, as ReadStringValue's.
    std::string_view ReadStringView();
    // The same text in the parts the record stores it as (name and class), nothing joined.
    FbxStoredText ReadStoredText();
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
    // A text array whose block holds no array of its count sets code 7.
    const uint8_t* ReadByteArrayValue(int32_t& count);
    const bool* ReadBoolArrayValue(int32_t& count);
    const int32_t* ReadIntArrayValue(int32_t& count);
    const uint32_t* ReadUIntArrayValue(int32_t& count);
    const float* ReadFloatArrayValue(int32_t& count);
    const double* ReadDoubleArrayValue(int32_t& count);
    const int64_t* ReadInt64ArrayValue(int32_t& count);

    // ---- arrays of the current occurrence decoded straight into the caller's storage,
    // nothing kept. First the element count of the array value at the cursor, which
    // stays: 0 when there is none or its count is more than the bytes there can hold;
    // 0 with code 7 when its elements would pass the account (text arrays,
    // bounded by the file's own bytes, spend when read). Then a read into `out`,
    // room for `capacity` elements, answers the element count and moves the cursor on;
    // 0 when the value is no array of that type (cursor stays), does not fit (cursor
    // stays), or is damaged or past the account, like the reads above. On 0 `out` holds
    // nothing usable.
    int32_t ArrayValueCount();
    int32_t ReadByteArrayInto(uint8_t* out, int32_t capacity);
    int32_t ReadBoolArrayInto(bool* out, int32_t capacity);
    int32_t ReadIntArrayInto(int32_t* out, int32_t capacity);
    int32_t ReadUIntArrayInto(uint32_t* out, int32_t capacity);
    int32_t ReadFloatArrayInto(float* out, int32_t capacity);
    int32_t ReadDoubleArrayInto(double* out, int32_t capacity);
    int32_t ReadInt64ArrayInto(int64_t* out, int32_t capacity);

private:
    // How one element type is decoded from a binary value and converted from a text.
    using BinaryArrayDecoder = const void* (*)(FbxFieldValues& values, int32_t index, int32_t& count,
                                               bool byteSwapped);
    // How one element type converts from text: a value text into its slot (false when
    // it is no number), and the values of bare array text into storage of `capacity`
    // elements (their count, more than capacity when there are more, -1 at a value
    // that is no number).
    struct TextConverter {
        bool (*value)(const char* text, int64_t length, void* slot);
        int64_t (*bare)(const char* text, int64_t length, void* out, int64_t capacity);
    };

    void ResetForOpen();
    void ResetState();
    bool FinishOpen(bool opened, bool failWhenUnrecognised, bool checkCrc, bool openFirstSection,
                    FbxFileHeaderSummary* summary);
    bool Corrupted();
    // FbxFilePath::MakeFolders and FbxMakeFoldersBelow, each folder noted as it is
    // made, for RemoveExtractedMedia. The first gives 0 once the folder is there as a
    // media folder, else the system's reason.
    int MakeMediaFolders(const char* path);
    bool MakeMediaFoldersBelow(const char* trusted, const char* relative);
    // 0 where the path is a folder, no link, or one the stage will make; else the
    // system's reason: what says no such folder is there, or why the look was refused.
    int MediaFolderError(const char* path) const;
    bool IsMediaFolder(const char* path) const { return MediaFolderError(path) == 0; }
    // The same for the media folder, with a warning when it is not one (a symbolic
    // link would carry the files wherever it points); a look refused fails the read
    // with the system's reason, as nothing is known of what is there.
    bool IsOwnMediaFolder(const char* media);
    // A media file (or its folder) at the path could not be made: the read is to fail
    // (FbxFieldReadProtocol::CheckMediaMade), saying the path relative to the file's
    // folder and the reason, `reason` or the system's text for `error`. Error 0 with no
    // reason notes nothing.
    void RefuseMedia(const char* path, int error, const char* reason = nullptr);
    // The same, the object said as `what`.
    void NoteMediaRefusal(const char* what, int error, const char* reason);
    // An embedded file whose bytes are damaged: nothing of it is extracted, and the
    // read is to fail saying "Embedded file '<name>': <reason>".
    void RefuseDamagedMedia(const char* name, const char* reason);
    // An embedded file left out on purpose: "Embedded file '<name>' <why>", a warning
    // and a line of the record of the read's media.
    void SkipMedia(const char* name, const char* why);
    // The media went to the temporary folder, `beside` (the media folder beside the
    // file) refused with `error`: a warning and a line of the record of the read's
    // media, as SkipMedia's, that says where they went.
    void NoteFallBack(const FbxCharString& beside, int error);
    friend struct FbxFieldReadProtocol;

    // Code 7 for a value whose stored bytes cannot be read, counted for
    // FbxFieldReadProtocol::CheckValuesIntact.
    void NoteDamagedValue() const;
    // Keeps the first text value of a read that its list refuses, or that a number's
    // read refuses, for a warning of the status when the read ends
    // (FbxFieldReadProtocol::CheckValuesIntact, SayRefusedValue):
    // `field "<name>": "<value>" is no number` ("is no whole number" for a real in an
    // integer list, "is out of range" for a whole number beyond the field's, a note of
    // the quotes for a value quoted with more or of a NUL byte it holds, which ends what
    // is shown), the value cut to 32 bytes; the values a reader named (FbxFieldReadProtocol::NameValues) say
    // `<kind> "<name>"` in place of the field. Nothing once a value is kept, so a file
    // of bad values adds one line.
    void NoteRefusedText(const char* text, int64_t length, bool quotedWithMore = false) const;
    // A binary value whose stored length ran past its record, read cut there.
    void NoteCutBinaryChunk();
    bool ReadBinaryHeader(int32_t& version);
    bool ReadHeaderExtension(FbxFileHeaderSummary* summary, int64_t& after, bool& found);
    bool FindBinaryHeaderExtension(int64_t start, int64_t& childOffset, int64_t& childEnd, int64_t& after);
    // Whether the values of the extension's own record, at `start`, take its value bytes
    // exactly; false with the note of what they do instead.
    bool HeaderExtensionValuesFit(int64_t start, const FbxRecordHeader& record, int64_t valuesStart);
    bool LoadBlock(FbxFieldBlock* block, int32_t depth);
    // Loads every block below the loaded `block` (at `depth`), each left again: false at
    // the first that does not load, its note in the status.
    bool LoadEveryBlockBelow(FbxFieldBlock* block, int32_t depth);
    void FreeSectionBlocks();
    void CheckSectionIdentity();
    void ReadNodeId();
    bool IsReadableVersion(int32_t version) const;

    FbxFieldValues* CurrentValues() const;
    bool Swapped() const;
    const void* ReadArray(char code, int32_t elementSize, BinaryArrayDecoder decode, TextConverter convert,
                          int32_t& count);
    int32_t ReadArrayInto(char code, int32_t elementSize, TextConverter convert, void* out, int32_t capacity);
    // "*N" of a text array when its elements fit the bytes after it; -1 otherwise. Once
    // a block follows, a count that is no count, is negative, past what elements of the
    // size can number, past those bytes, or 0 over values is damage, as a binary count
    // past its stream is.
    int32_t AsciiArrayCount(FbxFieldValues* values, int32_t index, int32_t elementSize) const;
    // The values the block after a text array holds, without keeping them; -1 when the
    // block cannot be read or holds more than one field.
    int64_t AsciiBlockValueCount(const FbxFieldValues* values) const;
    void* DecodeAsciiArray(FbxFieldValues* values, int32_t index, int32_t elementSize, TextConverter convert,
                           int32_t& count);
    bool ConvertAsciiArray(const FbxFieldValues* values, int32_t expected, int32_t elementSize,
                           TextConverter convert, void* out);
    // NoteRefusedText for the first of the `read` text values before the list's cursor
    // that is no number of T.
    template <typename T>
    void NoteRefusedListValue(FbxFieldValues* values, int32_t read) const;
    // The value at the cursor by `get`, the cursor moved on; a text value read as an
    // element of T converted by FromText is, so one that is no number of T is noted
    // (NoteRefusedText), is damage and reads as 0, as in a numeric list.
    template <typename T, T (*FromText)(const char*, int64_t)>
    T ReadNumberValue(T (FbxFieldValues::*get)(int32_t, bool) const);
    // How ReadNumberAsStored takes a real too tiny for a real's read: as 0, as
    // ReadDoubleValue reads it, or as stored, for a whole number read from it.
    enum class TinyReal { eAsZero, eKept };
    char ReadNumberAsStored(int64_t& whole, double& real, TinyReal tiny);
    // After a gathered array block failed to convert to `claimed` elements: NoteRefusedText
    // for its first value that `convert` refuses, or, every value a number, the note of
    // the count and the values the block holds (NoteRefusedArray).
    void NoteRefusedBlock(FbxAsciiStatement& statement, TextConverter convert, int64_t claimed) const;
    // The same for the block after a text array whose count did not hold, before its
    // elements' type is known: a value is named when it is no number of any type.
    void NoteRefusedCount(const FbxFieldValues* values, int64_t claimed) const;
    // Keeps `<kind> "<name>": <why>` for the array or field being read, as
    // NoteRefusedText keeps a value's note.
    void NoteRefusedArray(const char* why) const;
    void KeepAsciiArray(const FbxFieldValues* owner, FbxOwnedBlock<void> data, int64_t bytes);
    void DropLevel(int32_t depth);
    // The pool a section's blocks inflate arrays on; null for one thread.
    FbxTaskPool* DecodePool();

    FbxErrorState& mStatus;  // the caller's
    // The top channel owns whatever lies below it; the root and current channels are
    // views into that chain.
    FbxOwned<FbxFileChannel> mChannelChain;
    FbxFileChannel* mRootChannel = nullptr;
    FbxFileChannel* mCurrentChannel = nullptr;
    // The reading side's state; declared after the channels, so its blocks go first.
    FbxOwned<FbxFieldReadState> mReader;
    FbxRecordWidth mWidth;
    int32_t mCurrentSection = -1;
    bool mVersionAbove1999 = false;
    bool mBinary = false;
    bool mByteSwapped = false;
    bool mEncrypted = false;
    int32_t mCacheSizeKb = kDefaultCacheSizeKb;
    int32_t mDecodeThreads = kDefaultDecodeThreads;
    bool mVersion7Mode = false;
    bool mEarlyLayout = false;
    int32_t mEmbeddedImportDepth = 0;
    int32_t mTimeCodeDefinition = kDefaultTimeCodeDefinition;
    int32_t mVersion = 7700;
    FbxCharString mFolder, mFileName, mFullPath;
    void* mContext = nullptr;
    int32_t mCreationTime[7] = {};
    FbxNodeIdScrambling mScrambling;

public:
    // ---- writing: creating files, sections, fields and values
    //
    // A field is BeginWriteField, its values, optionally BeginWriteBlock ... nested
    // fields ... EndWriteBlock, then EndWriteField. The first failure is kept in the
    // status with its code and message; every later write does nothing, and Close
    // answers false for a file any write of which failed.

    // Who creates a file: a writer other than the FBX writers says so in the header.
    enum class WriterKind : int32_t { None = 0, FbxWriter = 1, OtherWriter = 2 };
    // How the open file may be used; the numbers are the ones callers see.
    enum class AccessMode : int32_t { Read = 0, Write = 1, ReadWrite = 2 };
    static constexpr int32_t kMaxWriteDepth = 200;
    static constexpr int32_t kMaxNameLength = 255;

    // version 0 takes the summary's "FBXVersion" (7700 without a summary); any version
    // is mapped by WrittenVersion. A path without the extension "fbx" or "tmp" gets
    // ".fbx"; an existing file of that path and its "<path>.fbd" project folder are
    // deleted first. The record width of this object must fit the version.
    bool CreateFileFromName(const char* path, WriterKind writer, int32_t version, bool binary, bool encrypt,
                            const FbxFileHeaderSummary* summary);
    bool CreateFileOnStream(FbxUserStream* stream, void* streamData, WriterKind writer, int32_t version,
                            bool binary, bool encrypt, const FbxFileHeaderSummary* summary);
    // A further section of a binary file: after CloseSection in a file being written,
    // or at the end of an existing unenciphered file opened for reading and writing
    // (replaceLast rewrites its last section unless that is the first).
    bool OpenSectionForWriting(bool replaceLast);
    // Once per binary section, at top level; false when not written.
    bool WriteNodeId(const char* password);
    void WriteComment(const char* text);
    void SetCompressArrays(bool on);
    void SetCompressionThreshold(int32_t bytes);
    void SetCompressionLevel(int32_t level);
    AccessMode GetAccessMode() const { return mAccessMode; }
    // The writers' file-version option: "FBX201400" is 201400; -1 when unknown.
    static int32_t FileVersionTag(const char* tag);
    // The version a file asked for at that version is written with.
    static int32_t WrittenVersion(int32_t version);
    int64_t MaxRawDataSize() const;

    void BeginWriteField(const char* name);
    void EndWriteField();
    void BeginWriteBlock();
    void EndWriteBlock();

    void WriteBoolValue(bool value);
    void WriteSignedByteValue(int8_t value);
    void WriteByteValue(uint8_t value);
    void WriteShortValue(int16_t value);
    void WriteUShortValue(uint16_t value);
    void WriteIntValue(int32_t value);
    void WriteUIntValue(uint32_t value);
    void WriteInt64Value(int64_t value);
    void WriteUInt64Value(uint64_t value);
    void WriteFloatValue(float value);
    void WriteDoubleValue(double value);
    void WriteDoubles(const double* values, int32_t count);
    void WriteVector3Value(const double values[3]) { WriteDoubles(values, 3); }
    void WriteVector4Value(const double values[4]) { WriteDoubles(values, 4); }
    void WriteCharValue(char value);
    // Texts holding "::" are stored as their two halves exchanged in binary files.
    void WriteStringValue(const char* text);
    void WriteCStringValue(const char* text) { WriteStringValue(text); }
    void WriteStringObjectValue(const FbxCharString& text) { WriteStringValue(text.Text()); }
    void WriteRawValue(const void* data, int64_t size);
    // A file's bytes as a raw value, once per path: a path already embedded or
    // extracted is not written again (true). The media callback, when attached, may
    // supply the bytes or refuse them; else the file is read from disk, from the
    // alternate path when the path does not open. The callback gets the context.
    bool WriteEmbeddedFileValue(const char* path, const char* alternatePath, void* context);
    void WriteTimeValue(FbxTimeValue time);
    void WriteTimeSpanValue(FbxTimeValue start, FbxTimeValue stop);

    void WriteBoolField(const char* name, bool value);
    void WriteIntField(const char* name, int32_t value);
    void WriteInt64Field(const char* name, int64_t value);
    void WriteDoubleField(const char* name, double value);
    void WriteDoublesField(const char* name, const double* values, int32_t count);
    void WriteVector3Field(const char* name, const double values[3]) { WriteDoublesField(name, values, 3); }
    void WriteCharField(const char* name, char value);
    void WriteStringField(const char* name, const char* text);
    void WriteCStringField(const char* name, const char* text) { WriteStringField(name, text); }
    void WriteStringObjectField(const char* name, const FbxCharString& text) {
        WriteStringField(name, text.Text());
    }
    void WriteRawField(const char* name, const void* data, int64_t size);
    void WriteTimeField(const char* name, FbxTimeValue time);
    void WriteTimeSpanField(const char* name, FbxTimeValue start, FbxTimeValue stop);

    // Arrays (version 7 mode only): count items of components elements each, stride
    // bytes apart (0: back to back). Binary arrays of at least the threshold's size are
    // compressed when compression is on.
    void WriteByteArrayValue(int32_t count, const uint8_t* data, int32_t components = 1, int32_t stride = 0);
    void WriteBoolArrayValue(int32_t count, const bool* data, int32_t components = 1, int32_t stride = 0);
    void WriteIntArrayValue(int32_t count, const int32_t* data, int32_t components = 1, int32_t stride = 0);
    void WriteUIntArrayValue(int32_t count, const uint32_t* data, int32_t components = 1, int32_t stride = 0);
    void WriteFloatArrayValue(int32_t count, const float* data, int32_t components = 1, int32_t stride = 0);
    void WriteDoubleArrayValue(int32_t count, const double* data, int32_t components = 1, int32_t stride = 0);
    void WriteInt64ArrayValue(int32_t count, const int64_t* data, int32_t components = 1, int32_t stride = 0);

private:
    bool StartCreatedFile(WriterKind writer, int32_t version, bool binary, bool encrypt,
                          const FbxFileHeaderSummary* summary, bool opened);
    bool WriteHeader(WriterKind writer, const FbxFileHeaderSummary* summary);
    bool WriteKeyBlock();
    bool WriteSectionIdentity();
    void WriteSectionEnd();
    // CloseSection's part: a section being written gets its end.
    void EndWrittenSection();
    bool AppendToExistingFile(bool replaceLast);
    bool CanWrite() const;
    bool Writing() const;
    void WriteFailed(int32_t code, const char* message = nullptr);
    bool Put(const void* data, int64_t size);
    bool PutText(const char* text);
    void CheckWritten(bool numeric);
    bool CompleteRecord(int32_t level, uint64_t end);
    void PresetRecord(int32_t level, uint64_t end, uint64_t count, uint64_t bytes);
    bool PutRecordFields(uint64_t end, uint64_t count, uint64_t bytes);
    bool FitsRecordWidth(uint64_t value) const;
    // The largest offset the file's record fields hold.
    int64_t OffsetLimit() const;
    char* PlaceBinaryValues(int64_t bytes, int32_t values);
    bool BeginValue(uint64_t bytes);
    void EndValue(uint64_t bytes, bool numeric);
    void PutIndent(int32_t extra);
    void PutValueText(const char* text, int32_t length, bool numeric);
    void BreakLineIfFull();
    void WriteBinaryNumber(char code, const void* bytes, int32_t size);
    void WriteBinaryNumberChecked(char code, const void* bytes, int32_t size);
    // Little-endian under its type code in binary files, as text in text files.
    template <typename T>
    void WriteNumberValue(char code, T value);
    void BeginWriteFieldChecked(const char* name);
    void EndWriteBlockChecked();
    void WriteTextString(const char* text);
    void WriteTextNumber(const char* text, int32_t length);
    void WriteStringBytes(const char* bytes, int64_t length);
    void WriteBinaryText(const char* text, int64_t length, const char* colons);
    bool CompleteHeldRecord(int32_t level, uint64_t end);
    void WriteArray(FbxArrayElement element, int32_t count, const void* data, int32_t components,
                    int32_t stride);
    bool CheckArray(int32_t count, const void* data, int32_t components);
    void WriteBinaryArray(FbxArrayElement element, int64_t count, const void* data, int32_t components,
                          int64_t stride);
    void WriteTextArray(FbxArrayElement element, int64_t count, const void* data, int32_t components,
                        int64_t stride);
    // Close's part: the bytes still held go out before the channel closes; the result
    // is whether the file being written is whole.
    bool FlushWriting();
    bool EndWriting(bool complete, bool closed);

    FbxOwned<FbxFieldWriteState> mWriter;
    AccessMode mAccessMode = AccessMode::Read;
};

}  // namespace vuvuvu
