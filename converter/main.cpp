#include "converter/ConvertMain.h"
#include "vuvuvu/base/FbxMemoryLine.h"
#include "vuvuvu/base/FbxXmlMemoryRouting.h"

int main(int argc, char** argv) {
    // First, before anything uses libxml2: what the parser builds then counts on the
    // run's memory line like the rest (the contract is FbxRouteXmlMemory's).
    vuvuvu::FbxRouteXmlMemory();
    // The run's memory line holds the heap's free room too, so that the resident size
    // stays within it whatever the input (the contract is FbxHoldHeapToLines's).
    vuvuvu::FbxHoldHeapToLines();
    return tarvik::ConvertMain(argc, argv);
}
