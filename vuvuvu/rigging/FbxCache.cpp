/*
 * Opens, creates and closes the point cache file a cache object names, in PC2, multi-channel or
 * Alembic form. The format and the two file names live in properties; OpenCache reads them,
 * settles on a file and has the current FbxPointCacheAccess make the object for that format, which
 * OpenState holds until CloseCache or TearDown. Channel lookups go by the format property as well
 * as by what is open, so the two must agree. A null status is accepted throughout.
 */
#include "vuvuvu/rigging/FbxCache.h"

#include <climits>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxFileKind.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxPointCacheAccess.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxCache::ClassId;

// What is open of the cache, at most one object per format.
struct FbxCache::OpenState {
    // The mode of the last successful open; CloseCache reads it to decide whether the file needs
    // Finish().
    FbxCacheOpenMode mode = FbxCacheOpenMode::eRead;
    FbxOwnedBlock<float> pointBuffer;  // 3 floats per point, for writing PC2 files
    // Counted in floats, not points or bytes: 100 points make 300.
    int32_t bufferSize = 0;
    bool open = false;  // a multi-channel or Alembic cache is open
    FbxOwned<FbxMultiChannelCache> multiChannel;
    FbxOwned<FbxPc2File> pc2;
    FbxOwned<FbxAlembicCache> alembic;
};

namespace {

constexpr char kPointsInterpretation[] = "Points";
// Samples of a multi-channel cache are counted in ticks of 1/6000 second.
constexpr double kCacheTicksPerSecond = 6000.0;
// Below this a sampling rate is taken for none at all.
constexpr double kSmallestSamplingRate = 2.220446049250313e-16;  // 2^-52

FbxErrorState* ClearedCacheStatus(FbxErrorState* status) {
    if (status) status->Clear();
    return status;
}

void FailCacheCall(FbxErrorState* status, int32_t code, const char* message) {
    // The message goes through "%s" so that a percent sign inside it is not read as a format
    // directive.
    if (status) status->SetCodeAndMessage(code, "%s", message);
}

const char* CacheExtension(int32_t format) {
    switch (static_cast<FbxCacheFileFormat>(format)) {
        case FbxCacheFileFormat::ePC2:
            return ".pc2";
        case FbxCacheFileFormat::eMultiChannel:
            return ".xml";
        default:
            // Every other code ends up as Alembic, so the caller must refuse bad formats first, as
            // OpenCache does with its range check.
            return ".abc";
    }
}

// The file a name stands for in a format: its folder, its file name without
// extension, and the format's extension. A name without folder stays without one
// rather than landing at the root.
FbxCharString ExpectedCacheFile(const FbxCharString& name, int32_t format) {
    // For PC2, "caches/walk.xml" becomes "walk", then "walk.pc2", and with its folder back
    // "caches/walk.pc2".
    FbxCharString file = FbxFilePath::FileNamePart(name.Text(), false);
    file.AppendText(CacheExtension(format));
    return FbxFilePath::Combine(FbxFilePath::FolderPart(name.Text()).Text(), file.Text(), false);
}

}  // namespace

FbxObject* FbxCache::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxCache>(manager, name, source);
}

FbxCache* FbxCache::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxCache*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxCache* FbxCache::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    // The container's own manager makes the object, so both belong to the same manager.
    return static_cast<FbxCache*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

FbxCache::FbxCache(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

// Defaulted here and not in the class, because destroying mOpen needs the complete OpenState,
// which is defined above.
FbxCache::~FbxCache() = default;

void FbxCache::BuildPropertyTable(const FbxObject* source) {
    FbxObject::BuildPropertyTable(source);
    mOpen = FbxMakeOwned<OpenState>();
    // With a source, the format is left as the base build made it; only an object built from
    // nothing is set to unspecified.
    if (!source) {
        const int32_t unspecified = int32_t(FbxCacheFileFormat::eUnspecified);
        mCacheFileType.SetValueTyped(&unspecified, FbxValueType::Enum, true);
    }
}

void FbxCache::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString empty;
    const int32_t unspecified = int32_t(FbxCacheFileFormat::eUnspecified);
    mCacheFileName = FbxDeclareProperty(root, "CacheFileName", FbxKStringDataType, firstInstance, &empty,
                                        FbxValueType::String);
    mCacheAbsoluteFileName = FbxDeclareProperty(root, "CacheAbsoluteFileName", FbxKStringDataType,
                                                firstInstance, &empty, FbxValueType::String);
    mCacheFileType = FbxDeclareProperty(root, "CacheFileType", FbxEnumDataType, firstInstance, &unspecified,
                                        FbxValueType::Enum);
}

void FbxCache::TearDown(bool recursive) {
    // Closing comes first because it calls Finish() on a cache being written, which dropping mOpen
    // alone would not ask for. The base teardown follows once no file is held.
    CloseCache(nullptr);
    mOpen.reset();
    FbxObject::TearDown(recursive);
}

void FbxCache::SetFileFormatCode(int32_t code, FbxErrorState* status) {
    ClearedCacheStatus(status);
    // The code is stored unchecked, and a bad one is refused only when OpenCache runs. Change it
    // while the cache is closed: an open object stays as it is, and lookups under another format
    // no longer find it.
    mCacheFileType.SetValueTyped(&code, FbxValueType::Enum, true);
}

int32_t FbxCache::FileFormatCode() const {
    return FbxReadProperty<int32_t>(mCacheFileType, FbxValueType::Enum);
}

void FbxCache::SetCacheFileName(const char* relativeName, const char* absoluteName, FbxErrorState* status) {
    ClearedCacheStatus(status);
    // Null names are stored as empty strings.
    const FbxCharString relative(relativeName ? relativeName : "");
    const FbxCharString absolute(absoluteName ? absoluteName : "");
    mCacheFileName.SetValueTyped(&relative, FbxValueType::String, true);
    mCacheAbsoluteFileName.SetValueTyped(&absolute, FbxValueType::String, true);
}

void FbxCache::GetCacheFileName(FbxCharString& relativeName, FbxCharString& absoluteName) const {
    // The names come back exactly as stored; OpenCache converts its own copies with
    // FromStoredPath.
    relativeName = mCacheFileName.GetStringValue();
    absoluteName = mCacheAbsoluteFileName.GetStringValue();
}

bool FbxCache::OpenCacheForRead(FbxErrorState* status) {
    FbxCacheOpenRequest request;
    request.mode = FbxCacheOpenMode::eRead;
    // OpenCache checks the sampling rate for reads too, so it needs a valid value here. The fields
    // set after it are looked at only when writing.
    request.samplingRate = 1.0;
    request.perFrameFiles = false;
    request.channelDataType = 3;
    request.wideData = true;
    return OpenCache(request, status);
}

bool FbxCache::IsOpen() const {
    // Asks for the objects themselves, whatever the format property says now.
    return mOpen && (mOpen->pc2 || mOpen->multiChannel || mOpen->alembic);
}

bool FbxCache::OpenCache(const FbxCacheOpenRequest& request, FbxErrorState* status) {
    ClearedCacheStatus(status);
    // TearDown drops the state, so it is made again when missing.
    if (!mOpen) mOpen = FbxMakeOwned<OpenState>();
    OpenState& state = *mOpen;
    const int32_t format = FileFormatCode();
    const bool alreadyOpen = (format == int32_t(FbxCacheFileFormat::ePC2) && state.pc2) ||
                             (format == int32_t(FbxCacheFileFormat::eMultiChannel) && state.multiChannel) ||
                             (format == int32_t(FbxCacheFileFormat::eAlembic) && state.alembic);
    // A second open in the same mode succeeds without touching the file, and the request's other
    // fields are not compared. To go from reading to writing, call CloseCache first; otherwise the
    // answer is false with a clear status.
    if (alreadyOpen) return state.mode == request.mode;
    // The check relies on ePC2 being the lowest usable code and eAlembic the highest; a new format
    // outside that range has to widen it.
    if (format < int32_t(FbxCacheFileFormat::ePC2) || format > int32_t(FbxCacheFileFormat::eAlembic)) {
        FailCacheCall(status, eFbxUnknownError, "Invalid/unspecified cache format");
        return false;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with zero and negative rates.
    if (!(request.samplingRate >= kSmallestSamplingRate)) {
        FailCacheCall(status, eFbxUnknownError, "Invalid sampling rate");
        return false;
    }

    FbxCharString relativeName, absoluteName;
    GetCacheFileName(relativeName, absoluteName);
    // Both as the file stores them, perhaps written on Windows.
    relativeName = FbxFilePath::FromStoredPath(relativeName.Text());
    absoluteName = FbxFilePath::FromStoredPath(absoluteName.Text());
    FbxCharString expected = ExpectedCacheFile(absoluteName, format);
    // Names come from files: a FIFO or a device named there would block the reader or
    // never end, so only regular files count as there.
    if (request.mode == FbxCacheOpenMode::eRead && !FbxIsRegularFile(expected.Text())) {
        // A cache moved together with its scene is found from the working folder.
        const FbxCharString fromWorkingFolder =
            ExpectedCacheFile(FbxFilePath::AbsoluteOfStored(relativeName.Text()), format);
        if (!FbxIsRegularFile(fromWorkingFolder.Text())) {
            if (status) {
                status->SetCodeAndMessage(eFbxUnknownError, "Cache file not found: %s, %s", expected.Text(),
                                          fromWorkingFolder.Text());
            }
            return false;
        }
        // Both names switch to the file that was found, so the folder, the file name and the PC2
        // or Alembic open below all refer to it.
        absoluteName = fromWorkingFolder;
        expected = fromWorkingFolder;
    }
    // PC2 and Alembic caches open the absolute name itself, which may differ from the
    // expected file in its extension.
    if (request.mode == FbxCacheOpenMode::eRead && format != int32_t(FbxCacheFileFormat::eMultiChannel) &&
        !FbxIsRegularFile(absoluteName.Text())) {
        if (status) {
            status->SetCodeAndMessage(eFbxUnknownError, "Cache file is not a regular file: %s",
                                      absoluteName.Text());
        }
        return false;
    }
    // ExpectedCacheFile keeps the folder of the name it is given, so this folder and the file name
    // below still describe one file.
    const FbxCharString folder = FbxFilePath::FolderPart(absoluteName.Text());
    const FbxCharString fileName = FbxFilePath::FileNamePart(expected.Text(), true);
    FbxPointCacheAccess& access = FbxCurrentPointCacheAccess();
    const bool writing = request.mode == FbxCacheOpenMode::eWrite;
    auto notCreated = [&] {
        if (status) {
            status->SetCodeAndMessage(eFbxUnknownError, "Cache file could not be created: %s%s",
                                      FbxFilePath::WithClosingSeparator(folder.Text()).Text(),
                                      fileName.Text());
        }
    };

    switch (static_cast<FbxCacheFileFormat>(format)) {
        case FbxCacheFileFormat::ePC2: {
            FbxOwned<FbxPc2File> pc2 = access.MakePc2File();
            if (!writing) {
                // The new object stays local until all checks have passed, so an early return
                // drops it and leaves the state unchanged.
                if (!pc2 || !pc2->OpenForRead(absoluteName.Text())) return false;
                if (pc2->FileVersion() != 1) {
                    FailCacheCall(status, eFbxUnknownError, "Unsupported file version");
                    return false;
                }
            } else if (!pc2 || !pc2->Create(absoluteName.Text(), request.pointCount, request.frameCount,
                                            float(request.startTime), 1.0f)) {
                notCreated();
                return false;
            }
            state.pointBuffer.reset();
            state.bufferSize = 0;
            if (writing && request.pointCount > 0) {
                // Widened to 64 bits before multiplying: 1000 points need 3000 floats, but from
                // 715,827,883 points on the product no longer fits an int32_t. The recorded size
                // is capped at INT32_MAX for the same reason.
                const int64_t floats = int64_t(request.pointCount) * 3;
                state.pointBuffer.reset(static_cast<float*>(FbxAllocZeroed(size_t(floats), sizeof(float))));
                state.bufferSize = floats <= INT32_MAX ? int32_t(floats) : INT32_MAX;
            }
            state.pc2 = std::move(pc2);
            state.mode = request.mode;
            return true;
        }
        case FbxCacheFileFormat::eMultiChannel: {
            FbxOwned<FbxMultiChannelCache> cache = access.MakeMultiChannelCache();
            const FbxCharString baseName = FbxFilePath::FileNamePart(expected.Text(), false);
            if (!writing) {
                if (!cache || !cache->ReadDescription(folder.Text(), baseName.Text())) return false;
                cache->EnableReading();
                state.multiChannel = std::move(cache);
                state.open = true;
                state.mode = request.mode;
                return true;
            }
            // A rate this small would count more ticks per sample than a count holds.
            const double ticks = kCacheTicksPerSecond / request.samplingRate;
            // At 30 samples a second this gives 6000 / 30 = 200 ticks. The fraction is cut off, so
            // 7 samples a second give 857. Comparing before the cast matters because converting a
            // double outside the int32_t range is undefined behaviour.
            const int32_t ticksPerSample = ticks < double(INT32_MAX) ? int32_t(ticks) : INT32_MAX;
            if (!cache || !cache->CreateDescription(folder.Text(), fileName.Text(), request.perFrameFiles,
                                                    request.wideData ? "mcx" : "mcc", ticksPerSample)) {
                notCreated();
                return false;
            }
            // The cache has to be in the state before AddCacheChannel runs, as that method finds
            // it through mOpen.
            state.multiChannel = std::move(cache);
            state.open = true;
            // A null or empty channel name falls back to the file's base name, "walk" for
            // "walk.xml".
            const char* channel =
                request.channelName && *request.channelName ? request.channelName : baseName.Text();
            const char* interpretation = request.channelInterpretation && *request.channelInterpretation
                                             ? request.channelInterpretation
                                             : kPointsInterpretation;
            if (!AddCacheChannel(channel, request.channelDataType, interpretation, status)) {
                // Undone by hand, since the cache was already handed to the state; otherwise the
                // next OpenCache would take it for an open one.
                state.multiChannel.reset();
                state.open = false;
                notCreated();
                return false;
            }
            state.mode = request.mode;
            return true;
        }
        case FbxCacheFileFormat::eAlembic: {
            if (writing) {
                FailCacheCall(status, eFbxUnknownError, "Alembic Cache file write is not supported");
                return false;
            }
            FbxOwned<FbxAlembicCache> cache = access.MakeAlembicCache();
            if (!cache || !cache->Open(absoluteName.Text())) return false;
            state.alembic = std::move(cache);
            state.open = true;
            state.mode = FbxCacheOpenMode::eRead;
            return true;
        }
        default:
            // The range check has already refused codes outside PC2 to Alembic; this keeps a
            // return on every path.
            return false;
    }
}

bool FbxCache::CloseCache(FbxErrorState* status) {
    // With nothing open, or after TearDown has dropped the state, there is nothing to release and
    // the call still succeeds, so closing twice does no harm.
    if (mOpen) {
        OpenState& state = *mOpen;
        const bool writing = state.mode == FbxCacheOpenMode::eWrite;
        // Finish() needs the object, so it comes before the reset that destroys it. A cache opened
        // for reading is simply released.
        if (state.pc2 && writing) state.pc2->Finish();
        state.pc2.reset();
        state.pointBuffer.reset();
        state.bufferSize = 0;
        state.open = false;
        if (state.multiChannel && writing) state.multiChannel->Finish();
        state.multiChannel.reset();
        state.alembic.reset();
    }
    ClearedCacheStatus(status);
    return true;
}

int32_t FbxCache::FindChannelIndex(const char* channelName, FbxErrorState* status) {
    ClearedCacheStatus(status);
    const int32_t format = FileFormatCode();
    const OpenState* state = mOpen.get();
    // Each flag needs both the matching format and its open object, so the pointers used below are
    // never null.
    const bool pc2 = format == int32_t(FbxCacheFileFormat::ePC2) && state && state->pc2;
    const bool multiChannel =
        format == int32_t(FbxCacheFileFormat::eMultiChannel) && state && state->multiChannel;
    const bool alembic = format == int32_t(FbxCacheFileFormat::eAlembic) && state && state->alembic;
    if (!pc2 && !multiChannel && !alembic) {
        FailCacheCall(status, eFbxUnknownError, "Cache file not open!");
        return -1;
    }
    // PC2 answers 0 for any name without a lookup, and the other formats do so for a null or empty
    // name.
    if (!channelName || !*channelName || pc2) return 0;
    const int32_t index = multiChannel ? state->multiChannel->FindChannel(channelName)
                                       : state->alembic->FindChannel(channelName);
    // Any negative result becomes -1 with the status left clear, which tells an unknown channel
    // from a cache that is not open.
    return index >= 0 ? index : -1;
}

bool FbxCache::ChannelInterpretation(int32_t index, FbxCharString& interpretation, FbxErrorState* status) {
    ClearedCacheStatus(status);
    // The checks go from format to open cache to index, so each failure reports its own cause and
    // the cache is known to exist before its channels are counted.
    if (FileFormatCode() != int32_t(FbxCacheFileFormat::eMultiChannel)) {
        FailCacheCall(status, eFbxUnknownError, "Invalid/unspecified cache format");
        return false;
    }
    FbxMultiChannelCache* cache = mOpen ? mOpen->multiChannel.get() : nullptr;
    if (!cache) {
        FailCacheCall(status, eFbxUnknownError, "Cache file not opened");
        return false;
    }
    // With two channels, 0 and 1 pass and 2 is out of range.
    if (index < 0 || index >= cache->ChannelCount()) {
        if (status) status->SetCodeDefault(eFbxIndexOutOfRange);
        return false;
    }
    if (!cache->ChannelInterpretation(index, interpretation)) {
        FailCacheCall(status, eFbxUnknownError, "Error retrieving channel interpretation data");
        return false;
    }
    return true;
}

bool FbxCache::AddCacheChannel(const char* channelName, int32_t dataType, const char* interpretation,
                               FbxErrorState* status) {
    ClearedCacheStatus(status);
    FbxMultiChannelCache* cache = mOpen ? mOpen->multiChannel.get() : nullptr;
    // The format property is not consulted here: an open PC2 or Alembic cache leaves the
    // multi-channel pointer null, which is reported as an invalid parameter like a missing name.
    if (!channelName || !*channelName || !interpretation || !*interpretation || !cache) {
        if (status) status->SetCodeDefault(eFbxInvalidParameter);
        return false;
    }
    // A refusal by the cache itself comes back as false, with no message added here.
    return cache->AddChannel(channelName, dataType, interpretation);
}

}  // namespace vuvuvu
