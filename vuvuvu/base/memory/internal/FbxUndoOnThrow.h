#pragma once
// Internal to the library: a step taken back when its scope is left by an exception
// (an allocation refused midway), and kept when the scope ends normally, so that a
// link is made whole or not at all without a catch that rethrows. The undo must
// need no memory.

#include <exception>
#include <utility>

namespace vuvuvu {

template <typename Undo>
class FbxUndoOnThrow {
public:
    explicit FbxUndoOnThrow(Undo undo) : mUndo(std::move(undo)), mExceptions(std::uncaught_exceptions()) {}
    ~FbxUndoOnThrow() {
        if (std::uncaught_exceptions() > mExceptions) mUndo();
    }
    FbxUndoOnThrow(const FbxUndoOnThrow&) = delete;
    FbxUndoOnThrow& operator=(const FbxUndoOnThrow&) = delete;

private:
    Undo mUndo;
    int mExceptions;
};

}  // namespace vuvuvu
