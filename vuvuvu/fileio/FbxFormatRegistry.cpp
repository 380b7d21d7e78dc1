/*
 * Turns plug-in description callbacks into two flat lists, one of reader entries and one of writer
 * entries, where an entry's index is the id handed out. Registration appends one entry per
 * extension, and nothing here removes or reorders entries, so ids stay valid. Lookups by extension
 * scan a list from the front and yield an id, which the entry getters and CreateReader turn back
 * into an entry after a range check. Readers and writers share the same templates, so a change to
 * one of those affects both sides.
 */
#include "vuvuvu/fileio/FbxFormatRegistry.h"

#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

using TextList = const char* const*;

// Only for requests answered with a list of texts. The callback returns an untyped pointer, and
// for eFbxFlag that points to a single byte, which must not be read as a list.
TextList AskList(FbxFormatDescription description, FbxFormatInfo request, int32_t index) {
    return static_cast<TextList>(description(request, index));
}

// The plug-in's fields of entry i, as both registrations read them.
struct PluginItem {
    // Both texts stay the plug-in's: the entries keep these pointers rather than copies, so the
    // text must outlive the registry.
    const char* extension;
    const char* description;
    bool isFbx;
};

// Calls add(item) for each extension the plug-in lists; returns the range made.
template <typename Entry, typename Add>
FbxFormatRange RegisterPlugin(FbxDynArray<Entry>& entries, FbxFormatDescription description, Add add) {
    // Starts as firstId -1 and count 0, which is also the result for a null callback, a null
    // extension list or an empty one.
    FbxFormatRange range;
    if (!description) return range;
    const TextList extensions = AskList(description, FbxFormatInfo::eExtensions, 0);
    const TextList descriptions = AskList(description, FbxFormatInfo::eDescriptions, 0);
    if (!extensions) return range;
    // Taken before the first append, so it is the id of the plug-in's first entry, and each of its
    // entries stores the same value.
    const int32_t firstId = entries.Count();
    // The description list may be shorter than the extension list. Once its terminating null has
    // been read, it must not be indexed again: with three extensions and one description, i = 1
    // reads the null and i = 2 skips the read, and both entries get "".
    bool descriptionsLeft = descriptions != nullptr;
    for (int32_t i = 0; extensions[i]; ++i) {
        const char* text = descriptionsLeft ? descriptions[i] : nullptr;
        descriptionsLeft = text != nullptr;
        // Asked anew for each index, so one plug-in can mix FBX and other formats. A null answer
        // counts as not FBX.
        const auto* fbxFlag = static_cast<const uint8_t*>(description(FbxFormatInfo::eFbxFlag, i));
        const int32_t id = entries.Append(
            add(PluginItem{extensions[i], text ? text : "", fbxFlag && *fbxFlag == 1}, firstId, i));
        if (range.firstId < 0) range.firstId = id;
        ++range.count;
    }
    return range;
}

// The first match wins, so a format registered later under an extension already present is not
// found by extension, only by its id.
template <typename Entry>
int32_t IdForExtension(const FbxDynArray<Entry>& entries, const char* extension) {
    if (!extension) return -1;
    for (int32_t id = 0; id < entries.Count(); ++id) {
        if (FbxCharString(entries[id].extension).CompareIgnoringCase(extension) == 0) return id;
    }
    return -1;
}

// For "scene.v2.FBX" the search text is "FBX". The id is written as soon as there is a dot, even
// when the result is false, so callers must test the result and not whether the id changed.
template <typename Entry>
bool FindByExtension(const FbxDynArray<Entry>& entries, const char* fileName, int32_t& id) {
    if (!fileName) return false;
    const char* dot = std::strrchr(fileName, '.');
    if (!dot) return false;
    id = IdForExtension(entries, dot + 1);
    return id >= 0;
}

// The result points into the list itself, so it should not be kept across a later registration,
// which appends to that list.
template <typename Entry>
const Entry* EntryAt(const FbxDynArray<Entry>& entries, int32_t id) {
    return id >= 0 && id < entries.Count() ? &entries[id] : nullptr;
}

// The class check must come before the cast, since callers pass a plain FbxObject. A plug-in with
// several extensions has its callback run once per entry, so the callback must cope with options
// it has already declared.
template <typename Entry>
void FillOptions(const FbxDynArray<Entry>& entries, FbxObject& object) {
    if (!object.GetRuntimeClassHandle().Inherits(FbxIOSettings::ClassId)) return;
    auto& settings = static_cast<FbxIOSettings&>(object);
    for (const Entry& entry : entries) {
        if (entry.fillOptions) entry.fillOptions(settings);
    }
}

}  // namespace

FbxFormatRegistry::FbxFormatRegistry(FbxFormatRegistryFill builtIns) {
    if (!builtIns) return;
    // Set only around the callback, because the register methods copy this flag into each entry's
    // builtIn.
    mRegisteringBuiltIns = true;
    builtIns(*this);
    mRegisteringBuiltIns = false;
    // The lists were empty before the callback, so its first reader and first writer have id 0. A
    // side without entries keeps -1.
    if (mReaders.Count() > 0) mNativeReaderId = 0;
    if (mWriters.Count() > 0) mNativeWriterId = 0;
}

FbxFormatRegistry::~FbxFormatRegistry() = default;

FbxFormatRegistry* FbxFormatRegistry::Of(const FbxObjectManager* manager) {
    return manager ? manager->GetFormatRegistry() : nullptr;
}

FbxFormatRange FbxFormatRegistry::RegisterReader(FbxReaderFactory factory, FbxFormatDescription description,
                                                 FbxFormatOptionsFill fillOptions) {
    return RegisterPlugin(mReaders, description, [&](const PluginItem& item, int32_t firstId, int32_t) {
        return FbxReaderEntry{item.extension, item.description,    factory, fillOptions, firstId,
                              item.isFbx,     mRegisteringBuiltIns};
    });
}

FbxFormatRange FbxFormatRegistry::RegisterWriter(FbxWriterFactory factory, FbxFormatDescription description,
                                                 FbxFormatOptionsFill fillOptions) {
    return RegisterPlugin(mWriters, description, [&](const PluginItem& item, int32_t firstId, int32_t index) {
        // The version list is requested by the entry's position in its plug-in, not by its id, so
        // each extension can have its own versions.
        return FbxWriterEntry{
            item.extension, item.description,    AskList(description, FbxFormatInfo::eVersions, index),
            factory,        fillOptions,         firstId,
            item.isFbx,     mRegisteringBuiltIns};
    });
}

int32_t FbxFormatRegistry::ReaderIdForExtension(const char* extension) const {
    return IdForExtension(mReaders, extension);
}

int32_t FbxFormatRegistry::WriterIdForExtension(const char* extension) const {
    return IdForExtension(mWriters, extension);
}

bool FbxFormatRegistry::FindReaderByExtension(const char* fileName, int32_t& id) const {
    return FindByExtension(mReaders, fileName, id);
}

bool FbxFormatRegistry::FindWriterByExtension(const char* fileName, int32_t& id) const {
    return FindByExtension(mWriters, fileName, id);
}

FbxOwned<FbxFileReader> FbxFormatRegistry::CreateReader(FbxObjectManager& manager, FbxImporter& importer,
                                                        int32_t id) const {
    const FbxReaderEntry* entry = GetReaderEntry(id);
    if (!entry || !entry->factory) return nullptr;
    // The factory needs the position within its plug-in: with firstId 3, id 5 gives sub-id 2.
    return entry->factory(manager, importer, id - entry->firstId, id);
}

bool FbxFormatRegistry::IsFbxReader(int32_t id) const {
    const FbxReaderEntry* entry = GetReaderEntry(id);
    return entry && entry->isFbx;
}

bool FbxFormatRegistry::IsFbxWriter(int32_t id) const {
    const FbxWriterEntry* entry = GetWriterEntry(id);
    return entry && entry->builtIn;
}

const FbxReaderEntry* FbxFormatRegistry::GetReaderEntry(int32_t id) const {
    return EntryAt(mReaders, id);
}

const FbxWriterEntry* FbxFormatRegistry::GetWriterEntry(int32_t id) const {
    return EntryAt(mWriters, id);
}

void FbxFormatRegistry::FillReaderIOSettings(FbxObject& settings) {
    FillOptions(mReaders, settings);
}

void FbxFormatRegistry::FillWriterIOSettings(FbxObject& settings) {
    FillOptions(mWriters, settings);
}

}  // namespace vuvuvu
