#pragma once
// The object manager's table of file formats: for every reader and writer its
// extension, description, factory and options callback; an entry's index is its
// format id. Each manager gets one when it is made, handed the formats it starts
// with (the built-in ones, in FbxBuiltInFormats: the FBX reader is reader 0 and the
// fallback for unknown extensions). It also declares the readers' and writers'
// options in new IO settings.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/objects/FbxFormatOptionSource.h"

namespace vuvuvu {

class FbxFileReader;
class FbxFileWriter;
class FbxImporter;
class FbxIOBase;
class FbxIOSettings;
class FbxObjectManager;

// What a plug-in's description callback is asked for. Lists are null-terminated
// arrays of texts; eFbxFlag gives a pointer to a byte whose value 1 marks an FBX
// format, or null. Any other request answers null.
enum class FbxFormatInfo : int32_t {
    eExtensions = 0,
    eDescriptions = 1,
    eVersions = 2,             // writers: the version names of the entry at the index
    eVersionDescriptions = 3,  // one sentence per version: what reads it
    eVersionLabels = 4,        // one short label per version

    eFbxFlag = 0xFBFB,
};

using FbxFormatDescription = const void* (*)(FbxFormatInfo request, int32_t index);
// The sub-id is the entry's position within its plug-in, the id its registry id.
using FbxReaderFactory = FbxOwned<FbxFileReader> (*)(FbxObjectManager& manager, FbxImporter& importer,
                                                     int32_t subId, int32_t id);
using FbxWriterFactory = FbxOwned<FbxFileWriter> (*)(FbxObjectManager& manager, FbxIOBase& exporter,
                                                     int32_t subId, int32_t id);
// Declares a format's options in a settings object.
using FbxFormatOptionsFill = void (*)(FbxIOSettings& settings);

struct FbxReaderEntry {
    const char* extension;  // the plug-in's static text: lower case, no dot
    const char* description;
    FbxReaderFactory factory;  // null: the format cannot be read here
    FbxFormatOptionsFill fillOptions;
    int32_t firstId;  // of the plug-in that registered it
    bool isFbx;
    bool builtIn;
};

struct FbxWriterEntry {
    const char* extension;
    const char* description;
    const char* const* versions;  // null-terminated, or null
    FbxWriterFactory factory;
    FbxFormatOptionsFill fillOptions;
    int32_t firstId;
    bool isFbx;
    bool builtIn;
};

// The ids a registration gave: firstId .. firstId + count - 1.
struct FbxFormatRange {
    int32_t firstId = -1;
    int32_t count = 0;
};

class FbxFormatRegistry;
// Registers the formats a registry starts with.
using FbxFormatRegistryFill = void (*)(FbxFormatRegistry& registry);

class FbxFormatRegistry final : public FbxFormatOptionSource {
public:
    // What `builtIns` registers is built in, and its first reader and first writer
    // are the native ones; without it, the registry starts empty.
    explicit FbxFormatRegistry(FbxFormatRegistryFill builtIns);
    virtual ~FbxFormatRegistry();
    FbxFormatRegistry(const FbxFormatRegistry&) = delete;
    FbxFormatRegistry& operator=(const FbxFormatRegistry&) = delete;

    // The registry of the manager; null for none.
    static FbxFormatRegistry* Of(const FbxObjectManager* manager);

    // One entry per extension the plug-in lists, appended in its order.
    FbxFormatRange RegisterReader(FbxReaderFactory factory, FbxFormatDescription description,
                                  FbxFormatOptionsFill fillOptions);
    FbxFormatRange RegisterWriter(FbxWriterFactory factory, FbxFormatDescription description,
                                  FbxFormatOptionsFill fillOptions);

    // The first entry whose extension equals the text, whatever the letter case; -1
    // for none.
    int32_t ReaderIdForExtension(const char* extension) const;
    int32_t WriterIdForExtension(const char* extension) const;
    // For the text after the file name's last "." (which may hold a separator when
    // the dot is in a folder's name: that matches nothing). False, the id untouched,
    // for a null name or one without "."; false with id -1 for an unknown extension.
    bool FindReaderByExtension(const char* fileName, int32_t& id) const;
    bool FindWriterByExtension(const char* fileName, int32_t& id) const;

    // Null for an id outside the list or an entry without factory.
    FbxOwned<FbxFileReader> CreateReader(FbxObjectManager& manager, FbxImporter& importer, int32_t id) const;

    // False for an invalid id.
    bool IsFbxReader(int32_t id) const;
    // Whether the writer is a built-in one.
    bool IsFbxWriter(int32_t id) const;
    int32_t GetNativeReaderId() const { return mNativeReaderId; }
    int32_t GetNativeWriterId() const { return mNativeWriterId; }

    int32_t GetReaderCount() const { return mReaders.Count(); }
    int32_t GetWriterCount() const { return mWriters.Count(); }
    // Null for an invalid id.
    const FbxReaderEntry* GetReaderEntry(int32_t id) const;
    const FbxWriterEntry* GetWriterEntry(int32_t id) const;

    // Every reader's (writer's) options callback, in id order. Anything but an IO
    // settings object is left alone.
    void FillReaderIOSettings(FbxObject& settings) override;
    void FillWriterIOSettings(FbxObject& settings) override;

private:
    FbxDynArray<FbxReaderEntry> mReaders;
    FbxDynArray<FbxWriterEntry> mWriters;
    int32_t mNativeReaderId = -1;
    int32_t mNativeWriterId = -1;
    bool mRegisteringBuiltIns = false;
};

}  // namespace vuvuvu
