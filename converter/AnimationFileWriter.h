#pragma once
// The animation file (the input path with ".anm" appended) and its summary
// (".txt" appended to that), little-endian without header or version:
//
//   int32 frame count F, int32 track count T,
//   T x (int32 matrix count, always F; F x 16 floats row by row, frame 0 first).
//
// Track i belongs to bone i of the model file.

#include <string>

namespace tarvik {

struct ConversionContext;
class OutputSet;

// True when the file and its summary were written into the set, to take their
// names at its Commit, or when there is no frame ("Not Animation File. Skip
// Convert": both names skipped). False after "Failed Convert " and the path of the
// file that failed, whose new file is removed.
bool WriteAnimationFile(const ConversionContext& context, const std::string& animationPath,
                        OutputSet& outputs);

// "NumFrame:<frames>" and "NumBone:<tracks>", one line each.
std::string AnimationSummaryText(const ConversionContext& context);

}  // namespace tarvik
