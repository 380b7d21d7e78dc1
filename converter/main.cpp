#include "converter/ConvertMain.h"
#include "vuvuvu/FbxProgramStart.h"

int main(int argc, char** argv) {
    // First, before anything uses the library (the contract is FbxStartProgram's).
    vuvuvu::FbxStartProgram();
    return tarvik::ConvertMain(argc, argv);
}
