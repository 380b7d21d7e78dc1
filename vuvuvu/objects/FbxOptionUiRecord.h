#pragma once
// What an option tree keeps beside each group and option, attached to its
// property: seven label texts, one per user-interface language, the first being
// the English one ("lbENU" in presets). The object holding the tree owns them.

#include <cstdint>

#include "vuvuvu/base/text/FbxTextList.h"

namespace vuvuvu {

class FbxOptionUiRecord {
public:
    static constexpr int32_t kLabelCount = 7;

    // Seven empty labels.
    FbxOptionUiRecord();
    FbxOptionUiRecord(const FbxOptionUiRecord&) = delete;
    FbxOptionUiRecord& operator=(const FbxOptionUiRecord&) = delete;

    // Null outside 0 to kLabelCount - 1.
    const char* GetLabel(int32_t index) const { return mLabels.TextAt(index); }
    // False outside 0 to kLabelCount - 1.
    bool SetLabel(int32_t index, const char* text) { return mLabels.SetTextAt(index, text ? text : ""); }
    int32_t GetLabelCount() const { return mLabels.Count(); }

private:
    FbxTextList mLabels;
};

}  // namespace vuvuvu
