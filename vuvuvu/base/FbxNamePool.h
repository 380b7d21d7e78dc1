#pragma once
// The process-wide pool of property names: one copy of each distinct name, so
// that equal names are equal handles and compare as pointers. The pool lives
// from Create (the first object manager) to Destroy (the last); every handle
// dangles after Destroy.

#include <cstdint>

namespace vuvuvu {

class FbxPooledName {
public:
    FbxPooledName() = default;

    void InitNull() { mText = nullptr; }
    void Assign(const FbxPooledName& source) { mText = source.mText; }

    bool IsNull() const { return mText == nullptr; }
    // The pooled text, or null for a null handle.
    const char* Text() const { return mText; }

    friend bool operator==(const FbxPooledName& a, const FbxPooledName& b) { return a.mText == b.mText; }

private:
    friend class FbxNamePool;
    const char* mText = nullptr;  // inside the pool's node for the name
};

class FbxNamePool {
public:
    // Create does nothing while the pool exists.
    static void Create();
    static void Destroy();
    static bool Exists();
    static int32_t Count();

    // The handle of the pooled copy of text, adding it when new; a null text is
    // the empty name. Null while the pool does not exist.
    static void Intern(FbxPooledName& handleOut, const char* text);
    // As Intern, but a null text gives a null handle.
    static void InternNonNull(FbxPooledName& handleOut, const char* text);
};

}  // namespace vuvuvu
