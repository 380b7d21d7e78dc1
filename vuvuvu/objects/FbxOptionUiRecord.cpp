/*
 * Adds all labels up front, so setting one only replaces text.
 */
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu {

FbxOptionUiRecord::FbxOptionUiRecord() {
    for (int32_t i = 0; i < kLabelCount; ++i) mLabels.Add("", 0);
}

}  // namespace vuvuvu
