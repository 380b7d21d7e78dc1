/*
 * Defines the virtual destructor, so a store can be deleted through FbxPeripheral.
 */
#include "vuvuvu/base/files/FbxPeripheral.h"

namespace vuvuvu {

FbxPeripheral::~FbxPeripheral() = default;

}  // namespace vuvuvu
