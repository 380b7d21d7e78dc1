#pragma once
// The characters, constraints and scene extras' part of the composition root: their
// classes and the slots of the higher classes the lower layers recognise.

namespace vuvuvu {

void FbxRegisterRigging();

}  // namespace vuvuvu
