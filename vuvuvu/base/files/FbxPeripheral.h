#pragma once
// A store to which objects hand their bulky content, so that it can be dropped from
// memory and brought back later.

#include "vuvuvu/base/files/FbxContentHolder.h"

namespace vuvuvu {

class FbxPeripheral {
public:
    FbxPeripheral() = default;
    FbxPeripheral(const FbxPeripheral&) = delete;
    FbxPeripheral& operator=(const FbxPeripheral&) = delete;
    virtual ~FbxPeripheral();

    // Forgets everything stored.
    virtual bool Reset() = 0;
    // Stores the object's content; the object itself is left as it is.
    virtual bool UnloadContent(const FbxContentHolder* object) = 0;
    // Hands the stored content back to the object.
    virtual bool LoadContent(FbxContentHolder* object) = 0;
    virtual bool CanUnloadContent(const FbxContentHolder* object) const = 0;
    virtual bool CanLoadContent(const FbxContentHolder* object) const = 0;
};

}  // namespace vuvuvu
