#pragma once
// The whole public API of the scene library.

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/base/FbxMemory.h"
