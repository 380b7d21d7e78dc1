// The FBX 6 "Document" and "References" sections: the name of the document a file
// describes, the documents it names ("FilePathUrl") and the reference entries through
// which its object records find the objects they are made from ("Reference").

#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImportEvents.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/records/internal/FbxReferenceTable.h"

namespace vuvuvu {
namespace {

// The chain of nested "Document" records of the current block, each one level below
// the last; a record whose block cannot be entered is passed over at its level. Every
// name entered is handed on, outermost first.
template <typename OnDocument>
void WalkDocumentChain(FbxFieldFile& file, OnDocument onDocument) {
    int32_t entered = 0;
    while (file.OpenReadField("Document")) {
        const FbxCharString name(file.ReadStringValue());
        if (!file.EnterReadBlock()) {
            file.CloseReadField();
            continue;
        }
        onDocument(name);
        ++entered;
    }
    for (; entered > 0; --entered) {
        file.LeaveReadBlock();
        file.CloseReadField();
    }
}

void AppendPathName(FbxCharString& path, const FbxCharString& name) {
    if (!path.IsEmpty()) path += "::";
    path += name;
}

}  // namespace

bool FbxFileReaderV6::ReadDocumentName(FbxDocument*, FbxCharString& name) {
    name = FbxCharString();
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("Document")) return true;
    if (file.EnterReadBlock()) {
        name = file.ReadStringField("Name", "");
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV6::ReadReferences(FbxDocument*, FbxReferenceTable& table) {
    mReferencedDocuments.Clear();
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("References")) return true;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return true;
    }
    while (file.OpenReadField("FilePathUrl")) {
        FbxOwningArray<FbxEventReferencedDocument>::Owned event(FbxNew<FbxEventReferencedDocument>());
        event->filePathUrl = file.ReadStringValue();
        if (file.EnterReadBlock()) {
            event->objectType = file.ReadStringField("ObjectType", "");
            WalkDocumentChain(file, [&event](const FbxCharString& name) {
                if (!event->documentName.IsEmpty()) AppendPathName(event->parentPath, event->documentName);
                event->documentName = name;
            });
            file.LeaveReadBlock();
        }
        // Documents hold no handler lists yet: the reader keeps the events for its caller.
        mReferencedDocuments.Append(std::move(event));
        file.CloseReadField();
    }
    while (file.OpenReadField("Reference")) {
        const FbxCharString name(file.ReadStringValue());
        const FbxCharString kind(file.ReadStringValue());
        // Case-sensitive: "external" is an internal reference.
        const bool external = kind == "External";
        if (file.EnterReadBlock()) {
            const FbxCharString objectName(file.ReadStringField("Object", ""));
            FbxCharString documentName, documentPath;
            bool first = true;
            WalkDocumentChain(file, [&](const FbxCharString& document) {
                if (first) {
                    documentName = document;
                    documentPath = document;
                    first = false;
                } else {
                    documentPath += "::";
                    documentPath += document;
                }
            });
            table.AddEntry(external, name.Text(), objectName.Text(), documentName.Text(), documentPath.Text(),
                           -1);
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    file.CloseReadField();
    return true;
}

}  // namespace vuvuvu
