#pragma once
// The four texts every scene object carries for its names. The initial and the
// current name share one text, written once when they are equal: every object
// has both and almost none renames itself.

#include <cstddef>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxNameRecord {
public:
    FbxNameRecord() = default;
    // Initial and current name both become the name.
    explicit FbxNameRecord(const char* name);
    FbxNameRecord(const FbxNameRecord&) = delete;
    FbxNameRecord& operator=(const FbxNameRecord&) = delete;

    // Takes the other's initial and current name; spare text and namespace become empty.
    void CopyConstructNames(const FbxNameRecord& other);
    // Takes all four texts.
    void Assign(const FbxNameRecord& other);

    const char* SpareText() const { return mSpare.Text(); }
    const char* InitialNameText() const;
    const char* CurrentNameText() const { return Names(); }
    const char* NamespaceText() const { return mNamespace.Text(); }

    // A null text gives the empty text.
    void SetSpareText(const char* text) { mSpare.AssignText(text); }
    void SetCurrentName(const char* text);
    void SetNamespace(const char* text) { mNamespace.AssignText(text); }
    void SetInitialAndCurrentName(const char* text);

    // Replaces partsOut (releasing what it held) by the parts of the namespace
    // prefix as heap strings, last part first: 'a:b:c' gives 'c', 'b', 'a'. An
    // empty prefix leaves the array empty. Free with FbxTextList::FreeItemArray.
    void SplitNamespace(FbxDynArray<FbxCharString*>& partsOut, char separator) const;

private:
    // The names: the current name and its NUL, then a marker byte: 0 when the
    // initial name is the current one, 1 when the initial name's text follows.
    // Short names (nearly all) sit in the record itself, longer ones in a block.
    // The texts may come from the names they replace: those go only once the new
    // ones are built.
    void StoreNames(const char* current, size_t currentLength, const char* initial, size_t initialLength);
    const char* Names() const { return mLongNames ? mLongNames.get() : mShortNames; }

    static constexpr size_t kShortNamesBytes = 16;

    FbxCharString mSpare;
    FbxCharString mNamespace;
    FbxOwnedBlock<char> mLongNames;  // null while the names are short
    char mShortNames[kShortNamesBytes] = {'\0', '\0'};
};

}  // namespace vuvuvu
