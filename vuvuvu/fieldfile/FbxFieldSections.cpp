#include "vuvuvu/fieldfile/internal/FbxFieldSections.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/files/FbxByteOrder.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

namespace {

using binary_layout::kFooterBlockBytes;
using binary_layout::kFooterMagic;
// The footer block starts this far before the 16-byte aligned end of its footer.
constexpr int64_t kFooterTailBytes = kFooterBlockBytes + 16;
constexpr int32_t kUnnamedSectionVersion = 4000;

}  // namespace

void FbxFindSections(FbxFileChannel& channel, int64_t firstStart, int32_t fileVersion, bool byteSwapped,
                     FbxDynArray<FbxFieldSection>& sections) {
    sections.Resize(0);
    sections.Append(FbxFieldSection{firstStart, fileVersion});
    channel.Seek(0, FbxSeekOrigin::eEnd);
    int64_t end = channel.Tell();
    unsigned char footer[kFooterTailBytes];
    for (;;) {
        int64_t blockStart = end - end % 16 - kFooterTailBytes;
        if (blockStart < firstStart) break;
        if (channel.Seek(blockStart) != 0) break;
        if (channel.Read(footer, sizeof footer) != sizeof footer) break;
        if (std::memcmp(footer + kFooterBlockBytes, kFooterMagic, sizeof kFooterMagic) != 0) break;
        int32_t length = FbxLoadFileOrder<int32_t>(footer, byteSwapped);
        int32_t version = FbxLoadFileOrder<int32_t>(footer + 4, byteSwapped);
        if (length == 0) {
            if (version != 0) sections[0].version = version;
            break;
        }
        int64_t start = blockStart - length;
        // A start outside the file, after its own footer or not beyond the first section
        // is no section: it would read records from the wrong place or loop.
        if (start >= blockStart || start >= end || start <= firstStart) break;
        sections.Append(FbxFieldSection{start, version != 0 ? version : kUnnamedSectionVersion, blockStart});
        end = start;
    }
    // Found last to first; inserting each at the front would be quadratic in a file
    // of many small sections.
    std::reverse(sections.begin() + 1, sections.end());
    if (sections.Count() > 1) sections[0].end = sections[1].start;
    channel.Seek(firstStart);
}

}  // namespace vuvuvu
