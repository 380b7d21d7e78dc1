/*
 * Finds XLIFF translation files by name, parses them with libxml2 and serves one string table per
 * language code. A folder scan registers codes with null values; the first request for a code
 * parses its file and fills the value in. During parsing a visitor remembers the latest id and
 * source text, and a matching target element turns them into an entry. Folder and prefix must be
 * set before the first request, because the scan is not repeated until Unload, which also frees
 * the tables already handed to callers.
 */
#include "vuvuvu/base/text/FbxLocalizationTable.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "vuvuvu/base/files/FbxDirectoryScan.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/xml/FbxXmlTreeVisit.h"

namespace vuvuvu {

// The map's keys are pointers, so they are ordered by the text behind them; a key in a caller's
// own buffer then matches an interned one.
int FbxTextCompare::Compare(const char* nodeKey, const char* key) {
    return std::strcmp(nodeKey, key);
}

// Codes that differ only in case, such as "de-AT" and "de-at", share one node.
int FbxLanguageCompare::Compare(const FbxCharString& nodeKey, const char* key) {
    return nodeKey.CompareIgnoringCase(key);
}

int FbxLanguageCompare::Compare(const FbxCharString& nodeKey, const FbxCharString& key) {
    return nodeKey.CompareIgnoringCase(key.Text());
}

const FbxLocalizedStrings::Entry* FbxLocalizedStrings::Find(const char* key) const {
    if (!key) return nullptr;
    auto* node = mEntries.Find(key);
    return node ? &node->value : nullptr;
}

// The returned pointer belongs to the pool's node. Entries and map keys hold on to it, so pool
// nodes must stay in place while the object lives.
const char* FbxLocalizedStrings::Intern(const char* text) {
    return mPool.Insert(text).node->key.Text();
}

void FbxLocalizedStrings::AddEntry(const char* id, const char* source, const char* target) {
    if (!target) return;
    const bool hasId = id && *id;
    const bool hasSource = source && *source;
    if (!hasId && !hasSource) return;
    Entry entry{hasId ? Intern(id) : "", hasSource ? Intern(source) : "", Intern(target)};
    auto inserted = mEntries.Insert(hasId ? entry.id : entry.source, entry);
    // Insert leaves the value of a node that already exists, so this assignment is what lets a
    // later entry win.
    inserted.node->value = entry;
}

namespace {

// An attribute's text, freed with the object.
class XmlAttribute {
public:
    // xmlGetProp matches the local name whatever its namespace; xml:lang is asked for with its
    // namespace through xmlGetNsProp. Both return a copy that the caller must free.
    XmlAttribute(xmlNode* node, const char* name, const xmlChar* nameSpace = nullptr)
        : mText(nameSpace ? xmlGetNsProp(node, BAD_CAST name, nameSpace) : xmlGetProp(node, BAD_CAST name)) {}
    ~XmlAttribute() {
        if (mText) xmlFree(mText);
    }
    XmlAttribute(const XmlAttribute&) = delete;
    XmlAttribute& operator=(const XmlAttribute&) = delete;

    bool IsMissingOrEmpty() const { return !mText || !mText[0]; }
    bool EqualsIgnoringCase(const char* text) const {
        return mText && xmlStrcasecmp(mText, BAD_CAST text) == 0;
    }
    const char* Text() const { return mText ? reinterpret_cast<const char*>(mText) : ""; }

private:
    xmlChar* mText;
};

bool NameIs(const xmlNode* node, const char* name) {
    return xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

// Takes the leading text node only: "<target>Save <g>all</g></target>" gives "Save ", and a target
// that begins with an element or a CDATA section gives null. The text belongs to the document and
// dies with xmlFreeDoc, so it must be copied before then.
const char* FirstChildText(const xmlNode* node) {
    const xmlNode* child = node->children;
    if (!child || child->type != XML_TEXT_NODE || !child->content) return nullptr;
    return reinterpret_cast<const char*>(child->content);
}

// Reads the units of one XLIFF document into the strings of its language.
class XliffReader {
public:
    explicit XliffReader(FbxLocalizedStrings& strings) : mStrings(strings) {}

    // False prunes the node's children: a "file" of other languages.
    bool Visit(xmlNode* node) {
        // Only elements are entered: the children of an entity reference belong to the
        // entity's declaration, outside the element tree.
        if (node->type != XML_ELEMENT_NODE) return false;
        const char* language = mStrings.Language().Text();
        if (NameIs(node, "file")) {
            XmlAttribute source(node, "source-language");
            XmlAttribute target(node, "target-language");
            // For a "de" table, a file from "en" to "fr" is pruned whole. A file without a target
            // language is entered, and the xml:lang of each target decides instead.
            return source.EqualsIgnoringCase("en") &&
                   (target.IsMissingOrEmpty() || target.EqualsIgnoringCase(language));
        }
        if (NameIs(node, "trans-unit")) {
            XmlAttribute id(node, "id");
            // A unit without an id stores the empty text, so the previous unit's id does not carry
            // over.
            mId = id.Text();
        } else if (NameIs(node, "source")) {
            XmlAttribute lang(node, "lang", XML_XML_NAMESPACE);
            if (lang.IsMissingOrEmpty() || lang.EqualsIgnoringCase("en")) {
                if (const char* text = FirstChildText(node)) mSource = text;
            } else {
                mSource.Clear();
            }
        } else if (NameIs(node, "target")) {
            XmlAttribute lang(node, "lang", XML_XML_NAMESPACE);
            // The entry is made on reaching the target, so the id and source have to come earlier
            // in document order. With neither of them there would be no key to file the text
            // under.
            if ((!mId.IsEmpty() || !mSource.IsEmpty()) &&
                (lang.IsMissingOrEmpty() || lang.EqualsIgnoringCase(language))) {
                mStrings.AddEntry(mId.Text(), mSource.Text(), FirstChildText(node));
            }
        }
        return true;
    }

    void Walk(xmlNode* root) {
        FbxXmlTreeVisit(
            root, [](xmlNode* node, void* reader) { return static_cast<XliffReader*>(reader)->Visit(node); },
            this);
    }

private:
    FbxLocalizedStrings& mStrings;
    FbxCharString mId;
    FbxCharString mSource;
};

// No network, no external DTD, no entity substitution, and quiet: a malformed file
// simply yields no strings.
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// True means the file was parsed, not that it held strings: a document without matching units
// gives an empty table, which is kept and not read again.
bool ReadXliff(const char* path, FbxLocalizedStrings& strings) {
    if (!FbxFileExists(path)) return false;
    xmlDoc* document = xmlReadFile(path, nullptr, kXmlOptions);
    if (!document) return false;
    if (xmlNode* root = xmlDocGetRootElement(document)) XliffReader(strings).Walk(root);
    xmlFreeDoc(document);
    return true;
}

// The acquire load pairs with the release in StoreFlag: a thread that sees true also sees the
// language map filled before the flag was set.
bool LoadFlag(const bool& flag) {
    return __atomic_load_n(&flag, __ATOMIC_ACQUIRE);
}
void StoreFlag(bool& flag, bool value) {
    __atomic_store_n(&flag, value, __ATOMIC_RELEASE);
}

}  // namespace

FbxLocalizationTable::~FbxLocalizationTable() {
    Unload();
}

FbxLocalizationTable* FbxLocalizationTable::Create() {
    return FbxNew<FbxLocalizationTable>();
}

void FbxLocalizationTable::Destroy(FbxLocalizationTable* table) {
    FbxDelete(table);
}

void FbxLocalizationTable::SetFolder(const char* folder) {
    if (!folder || !*folder) return;
    FbxLockGuard<FbxMutex> lock(mMutex);
    mFolder = folder;
}

void FbxLocalizationTable::SetFilePrefix(const char* prefix) {
    if (!prefix || !*prefix) return;
    FbxLockGuard<FbxMutex> lock(mMutex);
    mPrefix = prefix;
}

FbxCharString FbxLocalizationTable::FilePrefix() {
    FbxLockGuard<FbxMutex> lock(mMutex);
    return mPrefix;
}

void FbxLocalizationTable::EnsureLoaded() {
    if (LoadFlag(mLoaded)) return;
    FbxLockGuard<FbxMutex> lock(mMutex);
    // Another thread may have finished the scan while this one waited for the mutex.
    if (mLoaded) return;
    if (mLanguages.Count() <= 1 && !mPrefix.IsEmpty()) {
        FbxDirectoryScan scan;
        if (scan.Open(mFolder.IsEmpty() ? "./" : mFolder.Text())) {
            const int32_t prefixLength = static_cast<int32_t>(mPrefix.Length());
            const int32_t extensionLength = static_cast<int32_t>(mExtension.Length());
            do {
                FbxCharString name = scan.EntryName();
                // In a do-while loop, continue jumps to the condition, so a skipped entry still
                // advances the scan.
                if (name.HeadChars(prefixLength).CompareIgnoringCase(mPrefix.Text()) != 0) continue;
                if (!mExtension.EqualsText(scan.EntryExtension())) continue;
                // prefix, one separating character, code, ".", extension
                int32_t codeLength = static_cast<int32_t>(name.Length()) - prefixLength - extensionLength - 2;
                // With prefix "app" and extension "xlf", "app-de.xlf" has 10 - 3 - 3 - 2 = 2
                // characters of code, taken from index 4. "app.xlf" gives -1 and is skipped.
                if (codeLength <= 0) continue;
                mLanguages.Insert(name.SliceAt(prefixLength + 1, codeLength), nullptr);
            } while (scan.Next());
        }
    }
    // Set before GetLanguage, which calls EnsureLoaded itself and would otherwise recurse without
    // end. GetLanguage also locks the mutex held here, so the mutex must be recursive. A thread
    // that sees the flag early still waits for the mutex in GetStringMap until mCurrent is set.
    StoreFlag(mLoaded, true);
    if (!mCurrent) mCurrent = GetLanguage("en");
}

FbxLocalizedStrings* FbxLocalizationTable::GetStringMap() {
    EnsureLoaded();
    FbxLockGuard<FbxMutex> lock(mMutex);
    return mCurrent;
}

// Runs with the mutex held by GetLanguage. The new table is freed on a failed read; on success the
// caller takes ownership and puts it in the map.
FbxLocalizedStrings* FbxLocalizationTable::LoadLanguage(const char* code) {
    FbxCharString fileName = mPrefix;
    fileName.AppendChar('-');
    fileName.AppendText(code);
    fileName.AppendChar('.');
    fileName.AppendString(mExtension);
    FbxCharString path = FbxFilePath::Combine(mFolder.Text(), fileName.Text(), true);
    FbxOwned<FbxLocalizedStrings> strings = FbxMakeOwned<FbxLocalizedStrings>(code);
    if (!ReadXliff(path.Text(), *strings)) return nullptr;
    return strings.release();
}

FbxLocalizedStrings* FbxLocalizationTable::GetLanguage(const char* code) {
    if (!code || !*code) return nullptr;
    EnsureLoaded();
    FbxLockGuard<FbxMutex> lock(mMutex);
    if (auto* node = mLanguages.Find(code)) {
        if (!node->value) node->value = LoadLanguage(code);
        return node->value;
    }
    FbxLocalizedStrings* strings = LoadLanguage(code);
    // An unlisted code enters the map only once its file has loaded, so a failed request does not
    // make HasLanguage true.
    if (strings) mLanguages.Insert(code, strings);
    return strings;
}

void FbxLocalizationTable::Unload() {
    FbxLockGuard<FbxMutex> lock(mMutex);
    for (auto& node : mLanguages) FbxDelete(node.value);
    mLanguages.Clear();
    // mCurrent pointed at one of the tables just freed.
    mCurrent = nullptr;
    StoreFlag(mLoaded, false);
}

// Does not start the scan: until something has called EnsureLoaded the map is empty and the answer
// is false.
bool FbxLocalizationTable::HasLanguage(const char* code) {
    if (!code) return false;
    FbxLockGuard<FbxMutex> lock(mMutex);
    return mLanguages.Find(code) != nullptr;
}

// A found text lives in the pool of the strings object and is valid until that is freed by Unload;
// otherwise the caller's own pointer comes back.
const char* FbxLocalizationTable::Lookup(const FbxLocalizedStrings* strings, const char* key,
                                         const char* defaultText) {
    const FbxLocalizedStrings::Entry* entry = strings && key && *key ? strings->Find(key) : nullptr;
    if (entry) return entry->target;
    return defaultText ? defaultText : key;
}

bool FbxLocalizationTable::Contains(const FbxLocalizedStrings* strings, const char* key) {
    return strings && key && *key && strings->Find(key);
}

}  // namespace vuvuvu
