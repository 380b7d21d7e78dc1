#pragma once
// Translation tables read from XLIFF files named prefix-language.extension in one
// folder. The table lists the folder and loads "en" on first use, other languages
// when asked; every field is guarded by the table's mutex.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/threads/FbxMutex.h"

namespace vuvuvu {

struct FbxTextCompare {
    static int Compare(const char* nodeKey, const char* key);
};

struct FbxLanguageCompare {
    static int Compare(const FbxCharString& nodeKey, const char* key);
    static int Compare(const FbxCharString& nodeKey, const FbxCharString& key);
};

// The texts of one language. Entries point into a pool that holds each text once.
class FbxLocalizedStrings {
public:
    struct Entry {
        const char* id;
        const char* source;
        const char* target;
    };

    explicit FbxLocalizedStrings(const char* language) : mLanguage(language) {}
    FbxLocalizedStrings(const FbxLocalizedStrings&) = delete;
    FbxLocalizedStrings& operator=(const FbxLocalizedStrings&) = delete;

    const FbxCharString& Language() const { return mLanguage; }
    int32_t Count() const { return mEntries.Count(); }
    const Entry* Find(const char* key) const;
    // Keyed by the id, or by the source when the id is empty; a later entry with the
    // same key replaces the earlier one. Nothing is added for a null target or when
    // id and source are both empty.
    void AddEntry(const char* id, const char* source, const char* target);

private:
    const char* Intern(const char* text);

    FbxCharString mLanguage;
    FbxRedBlackMap<const char*, Entry, FbxTextCompare> mEntries;
    FbxRedBlackMap<FbxCharString, FbxNoValue> mPool;
};

class FbxLocalizationTable {
public:
    FbxLocalizationTable() = default;
    ~FbxLocalizationTable();
    FbxLocalizationTable(const FbxLocalizationTable&) = delete;
    FbxLocalizationTable& operator=(const FbxLocalizationTable&) = delete;

    static FbxLocalizationTable* Create();
    static void Destroy(FbxLocalizationTable* table);

    // A null or empty text is ignored.
    void SetFolder(const char* folder);
    void SetFilePrefix(const char* prefix);
    FbxCharString FilePrefix();

    void EnsureLoaded();
    // The "en" strings; null when they cannot be loaded.
    FbxLocalizedStrings* GetStringMap();
    // Loads the language on first use; null for an empty code or a file that is
    // missing or cannot be parsed (retried on the next request).
    FbxLocalizedStrings* GetLanguage(const char* code);
    void Unload();
    // Whether the code is in the language map, listed from the folder or loaded.
    bool HasLanguage(const char* code);

    // The key's target text; for a null, empty or absent key the default text, or the
    // key itself when no default is given. Take no lock.
    static const char* Lookup(const FbxLocalizedStrings* strings, const char* key, const char* defaultText);
    static bool Contains(const FbxLocalizedStrings* strings, const char* key);

private:
    FbxLocalizedStrings* LoadLanguage(const char* code);

    FbxMutex mMutex;
    FbxCharString mFolder;
    FbxCharString mPrefix;
    FbxCharString mExtension{"xlf"};
    bool mLoaded = false;  // read with atomic loads outside the mutex
    FbxRedBlackMap<FbxCharString, FbxLocalizedStrings*, FbxLanguageCompare> mLanguages;
    FbxLocalizedStrings* mCurrent = nullptr;
};

}  // namespace vuvuvu
