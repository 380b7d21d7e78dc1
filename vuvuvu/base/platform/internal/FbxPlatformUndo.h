#pragma once
// Steps that take back what a run made on disk below a folder: a file made (removed),
// a folder made (removed while empty), a file set aside under a name beside it (put
// back over its own name). Every call here allocates nothing and uses only calls a
// signal handler may make, so a step is carried out with memory refused, and the
// handler of InstallInterruptRemoval carries out the armed ones.
//
// Process-wide: one list of armed steps for the whole process. Steps are armed and
// disarmed only inside an undo section, which holds the ending signals for the calling
// thread and keeps the list to that thread meanwhile, so the making of a thing and
// the arming of its step are one step to the handler, on any thread.

#include <cstdint>

namespace vuvuvu::platform {

struct UndoStep {
    enum Kind : int32_t { eRemoveFile = 0, eRemoveFolder = 1, ePutBack = 2 };
    Kind kind = eRemoveFile;
    // The folder trusted as named, and below it "a/b/name", each part looked up without
    // following a link; null: the step is on `trusted` itself.
    const char* trusted = nullptr;
    const char* relative = nullptr;
    // ePutBack: the name, in the folder of `relative`'s last part, the file waits under.
    const char* aside = nullptr;
    // The list's own.
    UndoStep* newer = nullptr;
    UndoStep* older = nullptr;
    bool armed = false;
};

// Opens a section (see above); the answer is for the end.
int BeginUndoSection();
void EndUndoSection(int section);
// Inside a section: from now on, until disarmed, the step is carried out when a signal
// ends the process; the step's texts stay as they are meanwhile.
void ArmUndo(UndoStep& step);
void DisarmUndo(UndoStep& step);
// Carries out the step; whether it did (a missing file or a folder not empty: false).
bool CarryOutUndo(const UndoStep& step);
// For the signal handler: every armed step, the newest first.
void CarryOutArmedUndo();

// ---- the making that the steps take back, each at a folder opened below a trusted one
// Opens the folder that holds `relative`'s last part below `trusted` (its parts looked
// up without following a link); -1 when a part is not a plain name or not a folder.
// `leaf` is set to the last part, inside `relative`.
int OpenFolderOf(const char* trusted, const char* relative, const char** leaf);
void CloseFolder(int folder);
// A plain file has no other name (a hard link elsewhere is eOther, as a symbolic link is).
enum class EntryKind { eMissing, ePlainFile, eFolder, eOther };
EntryKind ExamineAt(int folder, const char* name);
bool MakeFolderAt(int folder, const char* name);
// A new file of the name, never an existing entry nor through a link; the descriptor
// or -1.
int CreateNewFileAt(int folder, const char* name);
// Writes the bytes whole, then closes the descriptor; false when a write or the close
// failed.
bool WriteAllAndClose(int descriptor, const void* data, uint64_t size);
bool RemoveFileAt(int folder, const char* name);

}  // namespace vuvuvu::platform
