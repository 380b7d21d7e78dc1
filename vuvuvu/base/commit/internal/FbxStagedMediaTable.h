#pragma once
// A set's staged media files by their paths below the media folder ("/a/skin.png"),
// with no path kept here: the entry of the run folder that stages a file tells its
// path, which the caller reads back (KeyOf), so thousands of media do not hold every
// path twice. Open addressing over the entries.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vuvuvu/base/containers/FbxFunctionRef.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"

namespace vuvuvu {

class FbxStagedMediaTable {
public:
    // The path below the media folder of an entry in the table.
    using KeyOf = FbxFunctionRef<std::string_view(int32_t)>;

    // The entry staged for the path, or -1.
    int32_t Find(std::string_view below, KeyOf keyOf) const;
    // Room for one more entry, taken before its file is staged. Throws std::bad_alloc.
    void ReserveOneMore(KeyOf keyOf);
    // The entry just staged for the path (ReserveOneMore first).
    void Add(int32_t entry, std::string_view below) noexcept;
    void Remove(int32_t entry, std::string_view below) noexcept;
    // For the next run folder.
    void Clear() noexcept;

private:
    static constexpr int32_t kEmpty = -1;
    static constexpr int32_t kGone = -2;

    size_t Count() const { return mTaken - mGone; }
    size_t FirstSlot(std::string_view below) const;
    void Place(int32_t entry, std::string_view below) noexcept;

    FbxHandlerVector<int32_t> mSlots;  // a power of two, at most half taken
    size_t mTaken = 0;                 // slots not empty, gone ones too
    size_t mGone = 0;
};

}  // namespace vuvuvu
