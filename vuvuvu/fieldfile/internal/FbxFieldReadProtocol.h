#pragma once
// What the readers of a field file's content do beside its public reads: they spend
// what they build from decoded arrays from the file's account, end a read by asking
// whether any value was refused by the account or could not be decoded, and take the
// record of the media a read extracted before they free the file. They also set the
// file's own state a read depends on: the early layout and the depth of embedded
// scenes.
// Internal to the library: the readers' side of the field file, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <string_view>

#include "vuvuvu/base/commit/FbxMadeFiles.h"

namespace vuvuvu {

class FbxFieldFile;

struct FbxFieldReadProtocol {
    // Spends bytes a reader builds from an array beyond the values decoded (wider
    // records, records derived from the values), before it allocates them, and only
    // when the decode of thenDecoded more bytes would fit as well. False, with code 7
    // set and the refusal counted as an array read's, when they would pass the
    // account's limit: the reader drops what it would have built.
    static bool Spend(FbxFieldFile& file, int64_t bytes, int64_t thenDecoded = 0);
    // False, with code 7 set again, once the account refused an array read or a
    // Spend of the open file. A reader ends its read with it: reading went on without
    // the array, and later findings may have replaced the code.
    static bool CheckAccountKept(FbxFieldFile& file);
    // False, with code 7 set again, once a value of the open file could not be read
    // from its stored bytes: a binary array that does not decode (each such read sets
    // code 7 and reads as empty), or a long list read again that the file no longer
    // holds as it was read first. A reader ends its read with it, as with the account.
    // The first text value that its list refused is then named as a warning of the
    // status (FbxFieldFile::NoteRefusedText), after the reader's own clearing of it.
    static bool CheckValuesIntact(FbxFieldFile& file);
    // The same naming of the first refused text value after a read that stopped on
    // damage before its end, where CheckValuesIntact is not reached; once only.
    static void SayRefusedValue(FbxFieldFile& file);
    // The values read from now on belong to `kind` `name` (a property and its name),
    // and a refused one is said of it rather than of its field; null: of the field
    // again. Both texts stay the caller's and must outlive the naming.
    static void NameValues(FbxFieldFile& file, const char* kind, const char* name);
    // A number of a binary record that is no number of the field it is read for (a
    // real with a fraction where a whole number is read, one beyond the field's range),
    // `spelled` as a text file would spell it: noted as a refused text value is
    // (FbxFieldFile::NoteRefusedText) and damage, code 7, as such a text value is.
    static void RefuseStoredNumber(FbxFieldFile& file, std::string_view spelled);
    // A binary value that no text spells (raw bytes) where a number is read: noted as
    // `<kind> "<name>": <why>` and damage, as RefuseStoredNumber notes a number.
    static void RefuseStoredValue(FbxFieldFile& file, const char* why);
    // FbxFieldFile::ReadNumberAsStored for a whole number's read: a real as stored, one
    // too tiny for a real's read (which reads it as 0) kept, as its text is no whole
    // number.
    static char ReadWholeAsStored(FbxFieldFile& file, int64_t& whole, double& real);
    // NameValues for the life of a scope.
    class NamedValues {
    public:
        NamedValues(FbxFieldFile& file, const char* kind, const char* name) : mFile(file) {
            NameValues(file, kind, name);
        }
        ~NamedValues() { NameValues(mFile, nullptr, nullptr); }
        NamedValues(const NamedValues&) = delete;
        NamedValues& operator=(const NamedValues&) = delete;

    private:
        FbxFieldFile& mFile;
    };
    // False, with code 1 and the refusal's message set again, once a media file of the
    // open file could not be made, written or named (FbxFieldFile::RefuseMedia): the
    // scene would name a file missing, short or stale. A reader ends its read with it.
    static bool CheckMediaMade(FbxFieldFile& file);
    // Counts, for CheckValuesIntact, values a reader found that do not hold together
    // (curve keys whose flags do not cover them): the reader keeps its own code and
    // message, and its read ends as after an array that does not decode.
    static void NoteDamagedData(FbxFieldFile& file);
    // Keeps `field "<field>": <why>` as the note of the read's first refused value,
    // said as CheckValuesIntact says one, when the values of a field read but do not
    // hold together (counts that run past what they count); nothing once a note is kept.
    static void NoteRefusedField(FbxFieldFile& file, const char* field, const char* why);
    // What extraction made on disk since the file was opened, taken out of it: the
    // file forgets it (its RemoveExtractedMedia no longer reaches it), and a reader
    // that closes the file can still take that media back without keeping the file.
    static FbxMadeFiles TakeMadeMedia(FbxFieldFile& file);

    // An FBX 5 file of the early layout (before 5.8, or 5.8.0 without "Definitions"):
    // its models are at top level. Every open clears it.
    static void SetEarlyLayout(FbxFieldFile& file, bool on);
    // Scenes being read from blocks of this file while it is read itself; the importer
    // bounds the nesting.
    static void SetEmbeddedImportDepth(FbxFieldFile& file, int32_t depth);
};

}  // namespace vuvuvu
