#include "vuvuvu/fieldfile/internal/FbxMadeMedia.h"

#include <new>

#include "vuvuvu/base/FbxFileFunctions.h"

namespace vuvuvu {

void FbxMadeMedia::Remove() noexcept {
    try {
        for (const File* file : files) FbxDeleteFileBelow(file->trusted.Text(), file->relative.Text());
    } catch (const std::bad_alloc&) {
        // Files left behind keep their folders: the folders below go only once empty.
    }
    for (int32_t i = folders.Count() - 1; i >= 0; --i) FbxRemoveEmptyFolder(folders[i]->Text());
    Clear();
}

}  // namespace vuvuvu
