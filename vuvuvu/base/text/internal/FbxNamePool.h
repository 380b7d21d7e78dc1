#pragma once
// The process-wide pool of property names: one copy of each distinct name, held
// by FbxPooledName handles and freed with the last of them, so the pool holds the
// names in use and no others. The pool takes names from Create (the first object
// manager) to Destroy (the last); names still held at Destroy stay until their
// holders let go. Used by one thread at a time, like the rest of the library.

#include <cstdint>

#include "vuvuvu/base/text/FbxPooledName.h"

namespace vuvuvu {

class FbxNamePool {
public:
    // Create does nothing while the pool exists.
    static void Create();
    static void Destroy();
    static bool Exists();
    // The distinct names held now, whether or not the pool exists.
    static int32_t Count();

    // Makes the handle hold the pooled copy of text, adding it when new, and let
    // go of what it held (which may be the same text); a null text is the empty
    // name. The handle becomes null while the pool does not exist.
    static void Intern(FbxPooledName& handleOut, const char* text);
    // As Intern, but a null text gives a null handle.
    static void InternNonNull(FbxPooledName& handleOut, const char* text);
};

}  // namespace vuvuvu
