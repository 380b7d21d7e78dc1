#pragma once
// The four texts every scene object carries for its names.

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxDynArray.h"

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
    const char* InitialNameText() const { return mInitialName.Text(); }
    const char* CurrentNameText() const { return mCurrentName.Text(); }
    const char* NamespaceText() const { return mNamespace.Text(); }

    // A null text gives the empty text.
    void SetSpareText(const char* text) { mSpare.AssignText(text); }
    void SetCurrentName(const char* text) { mCurrentName.AssignText(text); }
    void SetNamespace(const char* text) { mNamespace.AssignText(text); }
    void SetInitialAndCurrentName(const char* text);

    // Replaces partsOut (releasing what it held) by the parts of the namespace
    // prefix as heap strings, last part first: 'a:b:c' gives 'c', 'b', 'a'. An
    // empty prefix leaves the array empty. Free with FbxTextList::FreeItemArray.
    void SplitNamespace(FbxDynArray<FbxCharString*>& partsOut, char separator) const;

private:
    FbxCharString mSpare;
    FbxCharString mInitialName;
    FbxCharString mCurrentName;
    FbxCharString mNamespace;
};

}  // namespace vuvuvu
