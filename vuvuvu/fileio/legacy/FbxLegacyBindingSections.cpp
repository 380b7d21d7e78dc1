// Binding tables and binding operators of FBX 6 files and their dispatch rows.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyBindingSections.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMediaSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"

namespace vuvuvu {
namespace {

// The description files of the table's "File" blocks that could be written, their
// names joined by "|".
struct FbxBindingDescriptionFiles {
    // The two lists run in step: the entry at one position in each belongs to the same "File"
    // block.
    FbxCharString files;
    FbxCharString relativeFiles;
    // Tells whether a name was added, which the text cannot show when the first name is empty.
    // Adding "" with "a", then "b" with "c", gives "|b" and "a|c", so positions still agree.
    bool any = false;

    void Add(const FbxCharString& file, const FbxCharString& relativeFile) {
        if (any) {
            files.AppendChar('|');
            relativeFiles.AppendChar('|');
        }
        files.AppendString(file);
        relativeFiles.AppendString(relativeFile);
        any = true;
    }
};

void ExtractBindingDescriptions(const FbxLegacySectionContext& context, FbxBindingTable& table,
                                const char* extractFolder) {
    FbxFieldFile& file = context.file;
    FbxBindingDescriptionFiles written;
    // Each pass opens the next "File" field, and every block and field opened must be closed again
    // before the next pass.
    while (file.OpenReadField("File")) {
        if (file.EnterReadBlock()) {
            FbxCharString name(file.ReadStringField("Filename", ""));
            FbxCharString relativeName(file.ReadStringField("RelativeFilename", ""));
            if (file.OpenReadField("Content")) {
                // An empty extraction folder is passed as null, the same as none given.
                const FbxCharString folder =
                    file.MediaFolder(true, extractFolder && *extractFolder ? extractFolder : nullptr);
                bool wasWritten = false;
                const bool extracted = file.ExtractEmbeddedFile(
                    name, relativeName, folder.IsEmpty() ? nullptr : folder.Text(), &wasWritten,
                    const_cast<FbxClassHandle*>(&FbxBindingTable::ClassId));
                file.CloseReadField();
                // Added as the names stand after extraction. A block without "Content", or whose
                // extraction fails, adds nothing to either list.
                if (extracted) written.Add(name, relativeName);
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    // With nothing extracted the table keeps the URLs its properties gave it.
    if (!written.any) return;
    table.DescAbsoluteURL().SetValueTyped(&written.files, FbxValueType::String, true);
    table.DescRelativeURL().SetValueTyped(&written.relativeFiles, FbxValueType::String, true);
}

}  // namespace

bool ReadLegacyBindingOperatorV6(const FbxLegacySectionContext& context, FbxBindingTableBase& table) {
    FbxFieldFile& file = context.file;
    // Read without using the value: no branch here depends on the version.
    file.ReadIntField("Version", 100);
    // The result speaks for the property block only; the entries are read whatever it says.
    const bool result = context.ReadProperties(table);
    ReadBindingTableEntries(file, table);
    return result;
}

bool ReadLegacyBindingTableV6(const FbxLegacySectionContext& context, FbxBindingTable& table,
                              const char* extractFolder) {
    // Must come before the extraction, which replaces the description URLs that the properties may
    // have set.
    const bool result = ReadLegacyBindingOperatorV6(context, table);
    if (context.options[FbxReadSwitches::eExtractEmbeddedData])
        ExtractBindingDescriptions(context, table, extractFolder);
    return result;
}

void FbxV6ReadBindingTable(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* table = static_cast<FbxBindingTable*>(reader.CreateRecordObject(record, FbxBindingTable::ClassId));
    if (!table) return;
    FbxCharString folder;
    // The folder is handed in here, so its text is taken only after this call.
    const FbxLegacySectionContext context = FbxV6ExtractingSectionContext(reader, record, folder);
    // The result is not checked: the table is kept even if its properties could not be read.
    ReadLegacyBindingTableV6(context, *table, folder.Text());
    reader.KeepObject(record, table);
}

void FbxV6ReadBindingOperator(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* op =
        static_cast<FbxBindingOperator*>(reader.CreateRecordObject(record, FbxBindingOperator::ClassId));
    if (!op) return;
    // An operator shares the table's reading of properties and entries, but has no description
    // files to extract, so the plain context is enough.
    ReadLegacyBindingOperatorV6(FbxV6SectionContext(reader, record), *op);
    reader.KeepObject(record, op);
}

}  // namespace vuvuvu
