#pragma once
// The peripheral that keeps nothing: an unload succeeds without storing anything and
// a load always fails.

#include "vuvuvu/base/files/FbxPeripheral.h"

namespace vuvuvu {

class FbxNullPeripheral : public FbxPeripheral {
public:
    bool Reset() override;
    bool UnloadContent(const FbxContentHolder* object) override;
    bool LoadContent(FbxContentHolder* object) override;
    bool CanUnloadContent(const FbxContentHolder* object) const override;
    bool CanLoadContent(const FbxContentHolder* object) const override;
};

}  // namespace vuvuvu
