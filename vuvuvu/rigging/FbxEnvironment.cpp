/*
 * Defines the class handle of the environment object and the function that allocates one.
 */
#include "vuvuvu/rigging/FbxEnvironment.h"

namespace vuvuvu {

constinit FbxClassHandle FbxEnvironment::ClassId;

FbxObject* FbxEnvironment::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxEnvironment>(manager, name, source);
}

}  // namespace vuvuvu
