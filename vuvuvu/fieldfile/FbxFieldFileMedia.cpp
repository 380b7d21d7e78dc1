// The media folder of a file and the extraction of the files it embeds.
//
// Embedded names come from file contents, so nothing they say may choose where bytes
// go: a file is written as the file-name part of its name only, only when that part is
// a safe file name that stays inside the target folder, and below the media folder
// never through a symbolic link. The media folder itself is named after the input
// file's path, never after anything inside the file.

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/commit/FbxInputNames.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxFolderLook.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxEmbeddedFileHandler.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/FbxFolderLookup.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

using Handling = FbxEmbeddedMedia::Handling;
using Extraction = FbxEmbeddedFileHandler::Extraction;

// Why nothing is extracted into a media folder that is a link (or a FIFO, a device).
constexpr char kNoFolderOfItsOwn[] =
    "a symbolic link or no folder, not followed: nothing is extracted into it";
// Why nothing is extracted beside an input named as its own media folder ("scene.fbm").
constexpr char kInputsOwnName[] = "the media folder's name is the input's own: nothing is extracted";
// Why nothing is extracted into a folder of the shared temporary folder that is another
// user's, or that others may write.
constexpr char kSharedFolder[] = "a folder others may write or own, not used: nothing is extracted into it";

// A new file or name refused in a folder that is there: exFAT answers a name it cannot hold
// ("st*r.mov") as missing, others as invalid, vfat as not permitted (which an
// immutable folder answers too). The reason says so; null for any other error.
const char* RefusedNameText(int error) {
    switch (error) {
        case ENOENT:
            return "the file system refuses this name (No such file or directory)";
        case EINVAL:
            return "the file system refuses this name (Invalid argument)";
        case EPERM:
            return "Operation not permitted (the file system may refuse this name)";
        default:
            return nullptr;
    }
}

// Where one embedded file goes: a folder trusted as it is named, and a relative name
// below it ("name", "1/name", "templates/a/name") looked up without following links.
struct Target {
    FbxCharString trusted;  // ends with "/"
    FbxCharString relative;
    FbxCharString Path() const { return FbxCharString::Concat(trusted, relative); }
};

// The folders on the way to `path` (absolute, "/" between parts) at and below the
// character `from`, the path itself included, that are not there yet, outermost first.
FbxOwningArray<FbxCharString> MissingFolders(const FbxCharString& path, int32_t from) {
    FbxOwningArray<FbxCharString> missing;
    const int32_t length = int32_t(path.Length());
    for (int32_t i = from > 0 ? from : 1; i <= length; ++i) {
        if (i < length && path.Text()[i] != '/') continue;
        if (i < length && path.Text()[i - 1] == '/') continue;
        FbxCharString level = path.HeadChars(i);
        if (!FbxFileExists(level.Text())) missing.Append(FbxMakeOwned<FbxCharString>(level));
    }
    return missing;
}

// A folder's path as the user is told it: without its closing "/", but for the root.
FbxCharString WithoutClosingSeparator(const FbxCharString& path) {
    return path.Length() > 1 && path.Text()[path.Length() - 1] == '/'
               ? path.HeadChars(int32_t(path.Length()) - 1)
               : path;
}

using ChunkFault = FbxFieldValues::ChunkFault;

const char* ChunkFaultText(ChunkFault fault) {
    switch (fault) {
        case ChunkFault::eEmpty:
            return "is empty";
        case ChunkFault::eCut:
            return "runs past its record";
        case ChunkFault::eLength:
            return "has a length that is no multiple of 4";
        case ChunkFault::eNotBase64:
            return "holds a character that is no base64";
        case ChunkFault::ePadding:
            return "holds padding before its end";
        case ChunkFault::eTooLong:
            return "decodes to more than 2147483647 bytes";
        case ChunkFault::eQuote:
            return "has a quote left open or text beside its quotes";
        case ChunkFault::eNone:
            break;
    }
    return "is damaged";
}

// An embedded file's bytes from its chunks, the values of one or more records in
// order, copied into one block made to the most they decode to before any is copied:
// held once, never in a buffer that grows and moves. Every chunk must give all its
// bytes; a lone empty chunk (or none) is a file of no bytes, any other empty one is
// damage, as is one that decodes only in part. A blob's chunks are gathered only until
// they hold its count, each of those holding bytes.
class EmbeddedChunks {
public:
    explicit EmbeddedChunks(bool swapped, FbxDeclaredBytes rule = FbxDeclaredBytes::eExact,
                            uint64_t declared = 0)
        : mSwapped(swapped), mLimit(rule == FbxDeclaredBytes::eAtMost ? declared : UINT64_MAX) {}

    // Counted first, every record the bytes come from, so the block is made once.
    void Measure(const FbxFieldValues& values) {
        for (int32_t i = 0; i < values.Count(); ++i) mBound += uint64_t(values.BinaryBoundAt(i, mSwapped));
        mChunks += values.Count();
    }
    void Begin() { mBlock.reset(static_cast<char*>(FbxAllocMemory(mBound > 0 ? mBound : 1))); }
    // The record's values after those gathered so far; false at a damaged one.
    bool Gather(const FbxFieldValues& values) {
        for (int32_t i = 0; i < values.Count() && mSize < mLimit; ++i) {
            // The text reader keeps only the quoted part of such a value: what it
            // decodes to may be whole base64 and still not the chunk the file holds.
            ChunkFault fault = values.IsQuotedWithMore(i) ? ChunkFault::eQuote : ChunkFault::eNone;
            const int32_t length = fault == ChunkFault::eNone
                                       ? values.CopyChunkAt(i, mBlock.get() + mSize, fault, mSwapped)
                                       : -1;
            ++mGathered;
            if (fault == ChunkFault::eEmpty && mChunks == 1 && mLimit == UINT64_MAX) continue;
            if (fault != ChunkFault::eNone) {
                mFault = fault;
                return false;
            }
            mSize += uint64_t(length);
        }
        return true;
    }

    bool Wanted() const { return mSize < mLimit; }
    const char* Data() const { return mBlock.get(); }
    uint64_t Size() const { return mSize < mLimit ? mSize : mLimit; }
    // What is wrong, as "its <chunk> 2 of 3 is empty".
    FbxCharString Damage(const char* chunk) const {
        char text[160];
        std::snprintf(text, sizeof text, "its %s %d of %d %s", chunk, mGathered, mChunks,
                      ChunkFaultText(mFault));
        return FbxCharString(text);
    }

private:
    bool mSwapped;
    uint64_t mLimit;  // UINT64_MAX: all of them
    uint64_t mBound = 0;
    int32_t mChunks = 0;
    int32_t mGathered = 0;
    uint64_t mSize = 0;
    ChunkFault mFault = ChunkFault::eNone;
    FbxOwnedBlock<char> mBlock;
};

// Hands the bytes of an "Embedding" section's file, gathered whole, to the extraction.
class ExtractingSink final : public FbxBinaryDataSink {
public:
    struct Target {
        FbxCharString& name;
        FbxCharString& relativeName;
        const char* folder;
        bool* written;
        void* userData;
        bool* writeFailed;
    };
    ExtractingSink(FbxFieldFile& file, const Target& target) : mFile(file), mTarget(target) {}

    bool Begin(int64_t) override { return true; }
    bool Write(const void* bytes, int64_t length) override {
        return mFile.ExtractEmbeddedBytes(mTarget.name, mTarget.relativeName, mTarget.folder, bytes,
                                          uint64_t(length), mTarget.written, mTarget.userData,
                                          mTarget.writeFailed);
    }

private:
    FbxFieldFile& mFile;
    Target mTarget;
};

}  // namespace

int FbxFieldFile::MakeMediaFolders(const char* path) {
    const FbxCharString full = FbxFilePath::AbsoluteOf(path);
    FbxMadeFiles& made = mReader->media.Made();
    for (const FbxCharString* folder : MissingFolders(full, 0)) {
        if (!made.MakeFolder(folder->Text(), mReader->media.Stage()))
            return made.LastError() != 0 ? made.LastError() : EEXIST;
    }
    return MediaFolderError(full.Text());
}

int FbxFieldFile::MediaFolderError(const char* path) const {
    const FbxReplacingFileSet* stage = mReader->media.Stage();
    if (stage && stage->IsStagedMediaFolder(path)) return 0;
    return FbxFolderNotLinkError(path);
}

bool FbxFieldFile::OpenStagedMedia(const char* path, FbxDiskFile& file) {
    const FbxReplacingFileSet* stage = mReader->media.Stage();
    int error = 0;
    if (!stage || !stage->OpenStagedMedia(FbxFilePath::AbsoluteOf(path).Text(), file, error)) return false;
    if (error != 0) RefuseMedia(path, error);
    return true;
}

// The media folder is named after the input file, and files are written into it by the
// names that file gives. One that is already there as a symbolic link would carry them
// wherever it points: it is refused, with a warning, and nothing is written.
bool FbxFieldFile::IsOwnMediaFolder(const char* media) {
    const int error = MediaFolderError(media);
    if (error == 0) return true;
    if (!FbxIsNoFolderAnswer(error)) {
        RefuseMedia(media, error);
        return false;
    }
    mStatus.AddWarning("Media folder '%s' is a symbolic link or no folder; nothing was extracted into it",
                       media);
    return false;
}

bool FbxFieldFile::MakeMediaFoldersBelow(const char* trusted, const char* relative) {
    return mReader->media.Made().MakeFoldersBelow(trusted, relative, false, mReader->media.Stage());
}

void FbxFieldFile::RemoveExtractedMedia() noexcept {
    mReader->media.Made().Remove();
}

FbxCharString FbxFieldFile::MediaFolder(bool create, const char* requested) {
    if (!create || !mReader->media.Folder().IsEmpty()) return mReader->media.Folder();
    FbxCharString mediaName =
        mFileName.IsEmpty() ? FbxCharString() : FbxFilePath::SwapExtension(mFileName.Text(), ".fbm");
    // Anything but a folder at a candidate's name (a link, a FIFO, a device, a file) is
    // the user's: a link would carry the files wherever it points, and passing over it
    // for a folder elsewhere would put them where the user would not look. The read is
    // to fail saying so, as where the look at what is there is refused: nothing is known
    // of it. One that could not be made is passed over, `madeError` its reason. A folder
    // in the shared temporary folder is used only where no other user could have put
    // files in it or could later: the user's own, that only the user may write.
    bool refused = false;
    int madeError = 0;
    auto choose = [this, &refused, &madeError](const FbxCharString& candidate, bool shared) {
        if (refused || candidate.IsEmpty()) return false;
        const bool there = FbxProbePath(candidate.Text()) == FbxPathPresence::eExists;
        if (!there && (madeError = MakeMediaFolders(candidate.Text())) != 0) return false;
        const int look = MediaFolderError(candidate.Text());
        if (look != 0) {
            RefuseMedia(candidate.Text(), look, FbxIsNoFolderAnswer(look) ? kNoFolderOfItsOwn : nullptr);
            refused = true;
            return false;
        }
        if (shared && !FbxIsUnsharedOwnFolder(candidate.Text())) {
            RefuseMedia(candidate.Text(), 0, kSharedFolder);
            refused = true;
            return false;
        }
        mReader->media.SetFolder(candidate.Text());
        return true;
    };
    // A named folder of the context keeps the media of many files apart by a folder
    // named after the checksum of each file's path.
    auto fromContext = [&](const char* entry) {
        const char* path = mReader->readContext->FindPath(entry);
        if (!path || !*path || mFullPath.IsEmpty()) return FbxCharString(path ? path : "");
        FbxCharString lower = mFullPath.LowerCaseCopy();
        unsigned long checksum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(lower.Text()),
                                         uInt(lower.Length()));
        char hex[24];
        std::snprintf(hex, sizeof hex, "%lX", checksum);
        FbxCharString folder = FbxFilePath::Combine(path, hex, false);
        return FbxFilePath::Combine(folder.Text(), mediaName.Text(), false);
    };
    if (requested && *requested &&
        choose(FbxFilePath::Combine(FbxFilePath::Normalise(requested).Text(), mediaName.Text(), false),
               false)) {
        return mReader->media.Folder();
    }
    // The folder beside the file is its own path where its name is the input's, as the
    // file system answers ("scene.fbm", or "scene.FBM" where case is taken for none): no
    // folder can be there, and one elsewhere is not where anyone would look for its
    // media. The read fails there, said, rather than pass on to another candidate; so
    // where the look that tells was refused.
    const FbxInputNames names(mFullPath.Text(), FbxInputNames::Spelling::eAsStored);
    const bool besideIsInput = !mFullPath.IsEmpty() && (names.MediaFolderIsInput() || names.Refusal() != 0);
    auto refuseBeside = [this, &names] {
        RefuseMedia(mFullPath.Text(), names.Refusal(), names.Refusal() != 0 ? nullptr : kInputsOwnName);
        return FbxCharString();
    };
    if (mReader->readContext) {
        if (choose(fromContext("EmbeddedFileProject"), false)) return mReader->media.Folder();
        if (besideIsInput) return refuseBeside();
        const FbxCharString beside =
            mFullPath.IsEmpty() ? FbxCharString() : FbxCharString(names.MediaFolderPath());
        if (choose(beside, false)) return mReader->media.Folder();
        const int besideError = madeError;
        if (choose(fromContext("TemporaryFileProject"), false)) return mReader->media.Folder();
        if (!mediaName.IsEmpty() &&
            choose(FbxFilePath::Combine(FbxFilePath::TemporaryFolder().Text(), mediaName.Text(), false),
                   true)) {
            NoteFallBack(beside, besideError);
            return mReader->media.Folder();
        }
    }
    if (refused) return FbxCharString();
    if (besideIsInput) return refuseBeside();
    mReader->media.SetFolder(MakeFileFolder(true, ".fbm").Text());
    return mReader->media.Folder();
}

void FbxFieldFile::NoteFallBack(const FbxCharString& beside, int error) {
    // Said once, where the user reads the run's lines: the media are not where the
    // scene's folder would lead anyone to look.
    FbxCharString line("Embedded files of '");
    line.AppendText(mFileName.Text());
    line.AppendText("' went to '");
    line.AppendString(WithoutClosingSeparator(mReader->media.Folder()));
    line.AppendText("'");
    if (!beside.IsEmpty()) {
        line.AppendText(": '");
        line.AppendString(RelativeToFileFolder(beside.Text()));
        line.AppendText("' could not be made");
        if (error != 0) {
            line.AppendText(" (");
            line.AppendText(FbxSystemErrorText(error));
            line.AppendText(")");
        }
    }
    mStatus.AddWarning("%s", line.Text());
    mReader->media.Made().NoteSkipped(line.Text());
}

FbxCharString FbxFieldFile::MakeTemplatePath(const char* dottedName, bool create) {
    if (create && mReader->media.Folder().IsEmpty()) MediaFolder(true, nullptr);
    const FbxCharString& media = mReader->media.Folder();
    if (media.IsEmpty()) return FbxCharString();
    // Every part names a folder or the template file, so each passes the file-name rules.
    const char* name = dottedName ? dottedName : "";
    FbxCharString relative("templates");
    for (const char* part = name;;) {
        const char* dot = std::strchr(part, '.');
        size_t length = dot ? size_t(dot - part) : std::strlen(part);
        if (!FbxEmbeddedMedia::IsSafeFileName(part, length)) {
            mStatus.AddWarning("Template name '%s' does not name a safe folder", name);
            return FbxCharString();
        }
        if (!dot) break;
        relative.AppendChar('/');
        relative.AppendBounded(part, int32_t(length));
        part = dot + 1;
    }
    FbxCharString path = FbxFilePath::Combine(media.Text(), relative.Text(), false);
    if (create &&
        (!IsOwnMediaFolder(media.Text()) || !MakeMediaFoldersBelow(media.Text(), relative.Text()))) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to create directory '%s'", path.Text());
    }
    return path;
}

void FbxFieldFile::RefuseMedia(const char* path, int error, const char* reason) {
    if (!reason && error == 0) return;
    NoteMediaRefusal(WithoutClosingSeparator(RelativeToFileFolder(path)).Text(), error, reason);
}

void FbxFieldFile::NoteMediaRefusal(const char* what, int error, const char* reason) {
    FbxEmbeddedMedia& media = mReader->media;
    if (reason) {
        media.Made().NoteRefusal(what, reason);
    } else {
        media.Made().NoteRefusal(what, error);
    }
    if (media.Refusal().IsEmpty()) media.SetRefusal(media.Made().Refusal());
    mStatus.SetCodeAndMessage(eFbxUnknownError, "%s", media.Refusal().Text());
}

void FbxFieldFile::SkipMedia(const char* name, const char* why) {
    FbxCharString line("Embedded file '");
    line.AppendText(name);
    line.AppendText("' ");
    line.AppendText(why);
    mStatus.AddWarning("%s", line.Text());
    mReader->media.Made().NoteSkipped(line.Text());
}

bool FbxFieldFile::ExtractEmbeddedFile(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                                       bool* written, void* userData) {
    if (written) *written = false;
    FbxFieldValues* values = CurrentValues();
    // A name handled earlier in the read needs none of its bytes.
    if (mReader->media.Find(name.Text()))
        return ExtractEmbeddedBytes(name, relativeName, folder, nullptr, 0, written, userData);
    if (!values) return false;
    EmbeddedChunks chunks(Swapped());
    chunks.Measure(*values);
    chunks.Begin();
    const bool whole = chunks.Gather(*values);
    values->SetCursor(values->Count());
    if (!whole) {
        RefuseDamagedMedia(name.Text(), chunks.Damage("\"Content\" value").Text());
        return false;
    }
    return ExtractEmbeddedBytes(name, relativeName, folder, chunks.Data(), chunks.Size(), written, userData);
}

bool FbxFieldFile::ExtractEmbeddedChunks(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                                         bool* written, void* userData, bool* writeFailed) {
    if (written) *written = false;
    if (writeFailed) *writeFailed = false;
    if (mReader->media.Find(name.Text()))
        return ExtractEmbeddedBytes(name, relativeName, folder, nullptr, 0, written, userData, writeFailed);
    if (!CurrentValues()) return false;
    ExtractingSink sink(*this, {name, relativeName, folder, written, userData, writeFailed});
    FbxCharString damage;
    if (ReadBinaryData(ReadByteCountValue(), FbxDeclaredBytes::eExact, sink, damage)) return true;
    if (!damage.IsEmpty()) RefuseDamagedMedia(name.Text(), damage.Text());
    return false;
}

bool FbxFieldFile::ReadBinaryData(int64_t declared, FbxDeclaredBytes rule, FbxBinaryDataSink& sink,
                                  FbxCharString& damage) {
    damage.Clear();
    if (declared < 0) {
        damage.AssignText("its \"Content\" declares no byte count");
        return false;
    }
    EmbeddedChunks chunks(Swapped(), rule, uint64_t(declared));
    // The chunks are measured before any is copied, so the block is made once.
    const bool entered = EnterReadBlock();
    const int32_t records = entered ? CountFields("BinaryData") : 0;
    for (int32_t k = 0; k < records; ++k) {
        if (OpenReadFieldAt("BinaryData", k)) chunks.Measure(*CurrentValues());
    }
    chunks.Begin();
    bool whole = true;
    for (int32_t k = 0; k < records && whole && chunks.Wanted(); ++k) {
        if (OpenReadFieldAt("BinaryData", k)) whole = chunks.Gather(*CurrentValues());
    }
    if (entered) LeaveReadBlock();
    if (!whole) {
        damage = chunks.Damage("\"BinaryData\" chunk");
        return false;
    }
    if (rule == FbxDeclaredBytes::eExact && uint64_t(declared) != chunks.Size()) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "its \"Content\" declares %lld bytes and holds %llu",
                      static_cast<long long>(declared), static_cast<unsigned long long>(chunks.Size()));
        damage.AssignText(reason);
        return false;
    }
    return sink.Begin(int64_t(chunks.Size())) && sink.Write(chunks.Data(), int64_t(chunks.Size()));
}

int64_t FbxFieldFile::ReadByteCountValue() {
    FbxFieldValues* values = CurrentValues();
    if (!values || values->Cursor() >= values->Count()) return -1;
    const int32_t at = values->Cursor();
    values->SetCursor(at + 1);
    int64_t count = -1;
    if (values->IsBinary()) {
        const char type = values->TypeCodeAt(at);
        if (type == 'Y' || type == 'I' || type == 'L') count = values->Int64At(at, Swapped());
    } else {
        const std::string_view text = values->WholeTextAt(at);
        if (!FbxReadWholeTextNumber<int64_t, &FbxFieldValues::Int64FromText>(text.data(),
                                                                             int64_t(text.size()), count))
            count = -1;
    }
    return count < 0 ? -1 : count;
}

void FbxFieldFile::RefuseDamagedMedia(const char* name, const char* reason) {
    mReader->media.SetExtracted();
    // A path a reader made (a template's) is said from the file's folder, as every
    // media path is; a name the file gives, as it gives it.
    FbxCharString what("Embedded file '");
    what.AppendString(name[0] == '/' ? RelativeToFileFolder(name) : FbxCharString(name));
    what.AppendChar('\'');
    NoteMediaRefusal(what.Text(), 0, reason);
}

bool FbxFieldFile::ExtractEmbeddedBytes(FbxCharString& name, FbxCharString& relativeName, const char* folder,
                                        const void* data, uint64_t size, bool* written, void* userData,
                                        bool* writeFailed) {
    mReader->media.SetExtracted();
    if (writeFailed) *writeFailed = false;
    if (written) *written = false;
    const FbxEmbeddedMedia::Handled* handled = mReader->media.Find(name.Text());

    if (!handled && mReader->media.Callback()) {
        Extraction answer = mReader->media.Callback()->EmbeddedFile(userData, name.Text(), data, size);
        if (answer == Extraction::eHandled) {
            mReader->media.Record(name.Text(), Handling::eByCallback, "");
            if (written) *written = true;
            return true;
        }
        if (answer != Extraction::eWriteFile) return false;
    }
    if (handled) {
        if (handled->handling == Handling::eByCallback) return true;
        // The file this name became earlier in the read, not a second copy.
        name = handled->path;
        relativeName = RelativeToFileFolder(handled->path);
        return true;
    }

    // Only the last part of the name as the file stores it: nothing above it is made.
    FbxCharString fileName = FbxFilePath::FileNamePart(FbxFilePath::FromStoredPath(name.Text()).Text(), true);
    if (!FbxEmbeddedMedia::IsSafeFileName(fileName.Text(), fileName.Length())) {
        SkipMedia(name.Text(), "has no safe file name and was not extracted");
        return false;
    }

    // The target folder: the given one, else the media folder, else (no path to name
    // one after) the shared temporary folder.
    bool shared = false;
    FbxCharString targetFolder;
    if (folder && *folder) {
        targetFolder = FbxFilePath::WithClosingSeparator(folder);
    } else if (!mFullPath.IsEmpty()) {
        targetFolder = MediaFolder(true, nullptr);
    } else {
        targetFolder = FbxFilePath::TemporaryFolder();
        shared = true;
    }
    if (targetFolder.IsEmpty()) {
        RefuseMedia(FbxFilePath::SwapExtension(mFullPath.Text(), ".fbm").Text(), 0,
                    "no media folder could be made");
        return false;
    }
    if (!FbxFilePath::StaysInsideFolder(targetFolder.Text(), fileName.Text())) {
        SkipMedia(name.Text(), "would not stay inside the media folder and was not extracted");
        return false;
    }

    // Below the media folder every level is made and looked up without following links,
    // so a template folder made a link cannot lead out of it.
    FbxCharString absoluteFolder =
        FbxFilePath::WithClosingSeparator(FbxFilePath::AbsoluteOf(targetFolder.Text()).Text());
    Target target;
    target.trusted = absoluteFolder;
    FbxCharString media =
        FbxFilePath::WithClosingSeparator(FbxFilePath::AbsoluteOf(mReader->media.Folder().Text()).Text());
    const bool inMedia = !shared && !mReader->media.Folder().IsEmpty();
    const bool belowMedia = inMedia && FbxFilePath::StaysInsideFolder(media.Text(), absoluteFolder.Text());
    if ((belowMedia || (inMedia && std::strcmp(media.Text(), absoluteFolder.Text()) == 0)) &&
        !IsOwnMediaFolder(media.Text())) {
        if (mReader->media.Refusal().IsEmpty()) RefuseMedia(media.Text(), 0, kNoFolderOfItsOwn);
        return false;
    }
    if (belowMedia) {
        target.trusted = media;
        target.relative = absoluteFolder.SliceFrom(int32_t(media.Length()));
        FbxCharString below = target.relative.HeadChars(int32_t(target.relative.Length()) - 1);
        if (!MakeMediaFoldersBelow(media.Text(), below.Text())) {
            RefuseMedia(absoluteFolder.Text(), mReader->media.Made().LastError());
            return false;
        }
    } else if (!shared) {
        if (const int error = MakeMediaFolders(absoluteFolder.Text())) {
            RefuseMedia(absoluteFolder.Text(), error);
            return false;
        }
    }
    target.relative.AppendString(mReader->media.FreeName(absoluteFolder.Text(), fileName.Text()));

    FbxCharString path = target.Path();
    // The folder of a "1/" name is made first, noted with the rest; in the shared
    // folder it must be new, so no one else's folder receives the bytes.
    const int32_t slash = target.relative.LastIndexOfChar('/');
    const bool reached = slash < 0 || mReader->media.Made().MakeFoldersBelow(
                                          target.trusted.Text(), target.relative.HeadChars(slash).Text(),
                                          shared, mReader->media.Stage());
    // A user's file of the name is set aside until the run's outcome is known, so a
    // run that fails gives it back as it was.
    const FbxMadeFiles::Written outcome =
        reached ? mReader->media.Made().WriteFileBelow(target.trusted.Text(), target.relative.Text(), data,
                                                       size, !shared, mReader->media.Stage())
                : FbxMadeFiles::Written::eNotCreated;
    // A file that could not be made, written whole or named in its own folder fails the
    // read: the scene would name a file missing, short or stale. It is not retried
    // elsewhere, so bytes named by a file never land outside the target folder.
    if (!shared && outcome != FbxMadeFiles::Written::eWritten) {
        if (writeFailed) *writeFailed = outcome == FbxMadeFiles::Written::eFailed;
        const int error = mReader->media.Made().LastError();
        // The name is refused at the file's making or, where a file is made under a
        // unique name first (no unnamed files: exFAT, vfat), at its naming.
        RefuseMedia(path.Text(), error, reached ? RefusedNameText(error) : nullptr);
        return false;
    }
    // In the shared folder a name taken is another's, and the name may still name a
    // file that is there; any other refusal fails the read as in a folder of its own.
    const int error = mReader->media.Made().LastError();
    const bool taken = error == EEXIST || error == EISDIR || error == 0;
    if (outcome == FbxMadeFiles::Written::eFailed ||
        (outcome == FbxMadeFiles::Written::eNotCreated && !taken)) {
        if (writeFailed) *writeFailed = outcome == FbxMadeFiles::Written::eFailed;
        RefuseMedia(path.Text(), error);
        return false;
    }
    if (outcome == FbxMadeFiles::Written::eNotCreated) {
        FbxCharString beside = FbxFilePath::CombineStored(
            FbxFilePath::WorkingFolder().Text(), FbxFilePath::FromStoredPath(relativeName.Text()).Text());
        if (FbxIsPlainFile(name.Text())) {
            path = name;
        } else if (!relativeName.IsEmpty() && FbxIsPlainFile(beside.Text())) {
            path = beside;
        } else {
            mStatus.AddWarning("Embedded file '%s' could not be made in '%s' and was not extracted",
                               name.Text(), targetFolder.Text());
            return false;
        }
    }
    if (outcome == FbxMadeFiles::Written::eWritten) {
        mReader->media.Record(name.Text(), Handling::eWritten, path.Text());
        if (written) *written = true;
    }
    name = path;
    relativeName = RelativeToFileFolder(path.Text());
    return true;
}

}  // namespace vuvuvu
