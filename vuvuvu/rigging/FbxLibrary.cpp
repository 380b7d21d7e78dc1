/*
 * Makes libraries and translates texts through a localization table that is created on first need.
 * BuildPropertyTable adds two settings to the document information, and the getters look them up
 * there by name. LocalizationTable turns the prefix setting into a file prefix and a folder, then
 * loads the table; TranslateText asks that table before the base class. The library owns the table
 * while the manager holds a registration of it, so TearDown has to end both.
 */
#include "vuvuvu/rigging/FbxLibrary.h"

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/text/FbxLocalizationTable.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"

namespace vuvuvu {

constinit FbxClassHandle FbxLibrary::ClassId;

namespace {

constexpr char kDefaultLocalizationPrefix[] = "FBXASSET";

FbxPropertyRef LibraryInfoProperty(const FbxDocumentInfo* info, const char* name) {
    // A null info gives an invalid reference, which callers test with IsValid.
    return info ? info->RootProperty().FindChildByName(name, FbxNameMatch::eExact) : FbxPropertyRef();
}

}  // namespace

FbxObject* FbxLibrary::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLibrary>(manager, name, source);
}

FbxLibrary* FbxLibrary::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxLibrary*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxLibrary* FbxLibrary::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxLibrary*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxLibrary::BuildPropertyTable(const FbxObject* source) {
    FbxDocument::BuildPropertyTable(source);
    FbxDocumentInfo* info = GetInfo();
    // Without document information neither setting exists, and the library then reads as not a
    // system one, with an empty prefix.
    if (!info) return;
    const bool notSystem = false;
    const FbxCharString noPrefix;
    FbxPropertyRef::CreateDynamic(info, FbxBoolDataType, "SystemLibrary", "", true, nullptr)
        .SetValueTyped(&notSystem, FbxValueType::Bool, true);
    FbxPropertyRef::CreateDynamic(info, FbxKStringDataType, "LocalizationPrefix", "", true, nullptr)
        .SetValueTyped(&noPrefix, FbxValueType::String, true);
}

void FbxLibrary::TearDown(bool recursive) {
    if (mTable) {
        // The manager was given the bare pointer, so the table is taken off its list before being
        // destroyed; the other order would leave the manager with a dangling pointer.
        if (FbxObjectManager* manager = GetManager()) manager->RemoveLocalizationTable(mTable.get());
        mTable.reset();
    }
    FbxDocument::TearDown(recursive);
}

bool FbxLibrary::IsSystemLibrary() const {
    const FbxPropertyRef property = LibraryInfoProperty(GetInfo(), "SystemLibrary");
    bool system = false;
    return property.IsValid() && property.GetValueTyped(&system, FbxValueType::Bool) && system;
}

FbxCharString FbxLibrary::GetLocalizationPrefix() const {
    const FbxDocumentInfo* info = GetInfo();
    if (!info) return FbxCharString();
    const FbxPropertyRef property = LibraryInfoProperty(info, "LocalizationPrefix");
    FbxCharString prefix = property.IsValid() ? property.GetStringValue() : FbxCharString();
    // BuildPropertyTable creates the setting empty, so a library whose prefix was not set gets the
    // default from here.
    return prefix.IsEmpty() ? FbxCharString(kDefaultLocalizationPrefix) : prefix;
}

FbxCharString FbxLibrary::FindLocalizationFolder(const char* prefix) const {
    FbxObjectManager* manager = GetManager();
    FbxRefPathRegistry* registry = manager ? manager->GetRefPathRegistry() : nullptr;
    if (!registry) return FbxCharString();
    FbxCharString fileName(prefix ? prefix : "");
    // "FBXASSET" becomes "FBXASSET-" and "FBXASSET-" stays as it is. The emptiness test comes
    // first because the last character is read at length minus one.
    if (!fileName.IsEmpty() && fileName.Text()[fileName.Length() - 1] != '-') fileName.AppendChar('-');
    FbxCharString found;
    if (!registry->LocateFile(fileName.Text(), "xlf", GetInfo(), found)) return FbxCharString();
    return FbxFilePath::FolderPart(found.Text());
}

FbxLocalizationTable* FbxLibrary::LocalizationTable() const {
    // The method is const but fills a mutable member, so even a plain translation can create and
    // register the table.
    if (!mTable) {
        mTable.reset(FbxLocalizationTable::Create());
        if (FbxObjectManager* manager = GetManager()) manager->AddLocalizationTable(mTable.get());
    }
    // A path prefix, as the library's information stores it.
    const FbxCharString prefix = FbxFilePath::FromStoredPath(GetLocalizationPrefix().Text());
    if (prefix.IsEmpty()) return mTable.get();
    // An empty file prefix marks a table not yet set up. Once it is set, a later change of the
    // library's prefix setting no longer reaches the table.
    if (mTable->FilePrefix().IsEmpty()) {
        mTable->SetFilePrefix(FbxFilePath::FileNamePart(prefix.Text(), true).Text());
        // The search takes the whole prefix, folder part included, while the table's file prefix
        // is the file name part alone. Both are set before loading.
        mTable->SetFolder(FindLocalizationFolder(prefix.Text()).Text());
        mTable->EnsureLoaded();
    }
    return mTable.get();
}

FbxCharString FbxLibrary::TranslateText(const char* id, const char* defaultText) const {
    FbxLocalizationTable* table = LocalizationTable();
    const FbxLocalizedStrings* strings = table ? table->GetStringMap() : nullptr;
    // Testing for the id first lets an unknown one fall through to the base class instead of
    // ending here with the default text.
    if (strings && FbxLocalizationTable::Contains(strings, id))
        return FbxCharString(FbxLocalizationTable::Lookup(strings, id, defaultText));
    return FbxObject::TranslateText(id, defaultText);
}

}  // namespace vuvuvu
