/*
 * Gives the class's defaulted destructor its definition outside the header.
 */
#include "vuvuvu/base/FbxPeripheral.h"

namespace vuvuvu {

FbxPeripheral::~FbxPeripheral() = default;

}  // namespace vuvuvu
