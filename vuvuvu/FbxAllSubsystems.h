#pragma once
// The library's composition root. Every subsystem lists what it adds (its classes
// in table order, its manager steps, its hooks, the class handles it binds for
// the layers below) in one registration table in one file; this hands them all
// in, lowest layer first. A program linking vuvuvu::vuvuvu has it run before main,
// so FbxObjectManager::Create finds every built-in class whatever the program
// names; calling it again adds nothing. Should the system refuse it memory before
// main, it ends there without a word and leaves the rest to the next call, which
// throws std::bad_alloc where it is refused again: a program that must say so calls
// it first thing in main, where it can. The tables it fills are made on first use;
// every other global that it, class registration or a manager's start-up writes
// (class handles, hooks, the handles bound for the layers below, the key pools) is
// constinit, so no dynamic initialisation can run after it and undo what it wrote.

namespace vuvuvu {

void FbxRegisterAllSubsystems();

}  // namespace vuvuvu
