#pragma once
// The whole public API of the scene library.

#include "vuvuvu/base/FbxBase64.h"
#include "vuvuvu/base/FbxCachedFile.h"
#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxDiskFile.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxRedBlackMap.h"
#include "vuvuvu/base/FbxUserStream.h"
#include "vuvuvu/fileio/FbxFieldFileCodec.h"
#include "vuvuvu/fileio/FbxFileChannel.h"
#include "vuvuvu/fileio/FbxMemoryFile.h"
