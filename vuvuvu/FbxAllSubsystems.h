#pragma once
// The library's composition root. Every subsystem lists what it adds (its classes
// in table order, its manager steps, its hooks, the class handles it binds for
// the layers below) in one registration table in one file; this hands them all
// in, lowest layer first. A program linking vuvuvu::vuvuvu has it run before main,
// so FbxObjectManager::Create finds every built-in class whatever the program
// names; calling it again adds nothing.

namespace vuvuvu {

void FbxRegisterAllSubsystems();

}  // namespace vuvuvu
