#pragma once
// A document that groups assets and translates texts through a localization table
// read from XLIFF files. Every object manager holds three: "Fbx Libraries" and,
// inside it, "Fbx System Libraries" and "Fbx User   Libraries", made and ended by
// the manager steps of FbxRiggingRegistration.cpp. The library's two settings are
// dynamic properties of its document information: "SystemLibrary" and
// "LocalizationPrefix".

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"
#include "vuvuvu/scenegraph/FbxDocument.h"

namespace vuvuvu {

class FbxLibrary : public FbxDocument {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLibrary* Create(FbxObjectManager* manager, const char* name);
    // Made in the container's manager inside the container; null without either.
    static FbxLibrary* CreateInContainer(FbxObject* container, const char* name);

    FbxLibrary(FbxObjectManager* manager, const char* name) : FbxDocument(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The table's text for a known id, else as every object translates.
    FbxCharString TranslateText(const char* id, const char* defaultText) const override;
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;

    // False without document information or without the property.
    bool IsSystemLibrary() const;
    // "LocalizationPrefix" when set, else "FBXASSET"; empty without document information.
    FbxCharString GetLocalizationPrefix() const;
    // The folder of the XLIFF file named from the prefix (with "-" appended) found
    // through the manager's reference paths; empty when none is found.
    FbxCharString FindLocalizationFolder(const char* prefix) const;
    // Made, registered with the manager and loaded on first use; later calls return
    // the same table without loading it again.
    FbxLocalizationTable* LocalizationTable() const;

private:
    mutable FbxOwned<FbxLocalizationTable> mTable;
};

}  // namespace vuvuvu
