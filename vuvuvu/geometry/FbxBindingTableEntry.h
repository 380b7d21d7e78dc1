#pragma once
// One entry of a binding table: a source name bound to a destination name, with
// the kind of thing each name refers to. An operator's entries are its arguments
// (the destination is the argument's name). Entries are copied by value.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

// The kind texts that evaluation interprets on the source side; any other text is
// stored and compared but never evaluated.
inline constexpr const char* kFbxUnknownEntry = "FbxUnknownEntry";
inline constexpr const char* kFbxPropertyEntry = "FbxPropertyEntry";
inline constexpr const char* kFbxOperatorEntry = "FbxOperatorEntry";
inline constexpr const char* kFbxConstantEntry = "FbxConstantEntry";

// Which side of an entry a kind belongs to.
enum class FbxBindingSide : bool {
    eDestination = false,
    eSource = true,
};

class FbxBindingTableEntry {
public:
    // Both kinds start as "FbxUnknownEntry".
    FbxBindingTableEntry();

    void SetSource(const char* text) { mSource = text; }
    void SetDestination(const char* text) { mDestination = text; }
    void SetEntryType(const char* kind, FbxBindingSide side);
    const char* GetEntryType(FbxBindingSide side) const;

    const FbxCharString& GetSource() const { return mSource; }
    const FbxCharString& GetDestination() const { return mDestination; }

    // Not owned; never copied with a table.
    void* GetUserData() const { return mUserData; }
    void SetUserData(void* data) { mUserData = data; }

private:
    FbxCharString mSource;
    FbxCharString mDestination;
    FbxCharString mSourceKind;
    FbxCharString mDestinationKind;
    void* mUserData = nullptr;
};

// A brief view of one side of an entry, used on the stack; it never owns the
// entry. A derived handle answers its own kind and shares the rest.
class FbxBindingEntryHandle {
public:
    // With create set, stamps the entry's kind on that side at once.
    FbxBindingEntryHandle(FbxBindingTableEntry* entry, FbxBindingSide side, bool create);
    virtual ~FbxBindingEntryHandle() = default;

    // Whether the entry's kind on this side is this handle's kind.
    virtual bool IsValid() const;
    // Sets the entry's kind on this side to this handle's kind; false without an entry.
    virtual bool Create();
    virtual const char* EntryType() const { return kFbxUnknownEntry; }

protected:
    FbxBindingTableEntry* mEntry;
    FbxBindingSide mSide;
};

}  // namespace vuvuvu
