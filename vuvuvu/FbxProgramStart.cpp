#include "vuvuvu/FbxProgramStart.h"

#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"
#include "vuvuvu/base/xml/FbxXmlMemoryRouting.h"

namespace vuvuvu {

void FbxStartProgram() {
    // libxml2 first: it takes its functions only before its first block.
    FbxRouteXmlMemory();
    FbxHoldHeapToLines();
    platform::InstallUndoOnSignal();
}

}  // namespace vuvuvu
