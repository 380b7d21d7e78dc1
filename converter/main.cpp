#include "converter/ConvertMain.h"

int main(int argc, char** argv) {
    return tarvik::ConvertMain(argc, argv);
}
