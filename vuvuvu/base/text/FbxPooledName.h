#pragma once
// A hold on one name of the process-wide name pool (base/text/internal/FbxNamePool.h):
// equal names are equal handles and compare as pointers. A name stays in the pool
// while a handle holds it and leaves with its last holder, so a handle's text is
// valid for as long as the handle holds it.

#include <cstdint>

namespace vuvuvu {

class FbxPooledName {
public:
    FbxPooledName() = default;
    ~FbxPooledName() { InitNull(); }
    // A copy would be a hold nobody counted: Assign takes one.
    FbxPooledName(const FbxPooledName&) = delete;
    FbxPooledName& operator=(const FbxPooledName&) = delete;

    // Lets go of the name held.
    void InitNull() {
        if (mText) LetGo();
    }
    // Holds the source's name (or none) and lets go of its own.
    void Assign(const FbxPooledName& source);

    bool IsNull() const { return mText == nullptr; }
    // The pooled text, or null for a null handle.
    const char* Text() const { return mText; }

    friend bool operator==(const FbxPooledName& a, const FbxPooledName& b) { return a.mText == b.mText; }

private:
    friend class FbxNamePool;
    void LetGo();

    const char* mText = nullptr;  // inside the pool's node for the name
};

}  // namespace vuvuvu
