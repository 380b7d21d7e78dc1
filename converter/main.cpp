#include "converter/ConvertMain.h"
#include "vuvuvu/base/FbxMemoryLine.h"
#include "vuvuvu/base/FbxXmlMemoryRouting.h"

int main(int argc, char** argv) {
    // First, before anything uses libxml2: what the parser builds then counts on the
    // run's memory line like the rest (the contract is FbxRouteXmlMemory's).
    vuvuvu::FbxRouteXmlMemory();
    // Large freed blocks go back to the system, so that the run's resident size stays
    // within its memory line (the contract is FbxReturnLargeBlocksOnFree's).
    vuvuvu::FbxReturnLargeBlocksOnFree();
    return tarvik::ConvertMain(argc, argv);
}
