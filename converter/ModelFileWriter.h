#pragma once
// The model file (the input path with ".bin" appended) and its summary (".txt"
// appended to that): one flat little-endian layout without header or version, for
// a renderer to load directly.
//
//   int32 mesh count, int32 polygon count, int32 vertex count V,
//   V x 64-byte vertex (position 3 floats, uv 2 floats, normal 3 floats,
//                       bone index 4 int32, bone weight 4 floats),
//   int32 index count I, I x int32 index,
//   int32 mesh entry count M, M x (text material, text texture, int32 polygon count),
//   int32 bone count B, B x (text name, int32 parent index, 16 floats row by row),
// where a text is an int32 length and its bytes.

#include <string>

namespace tarvik {

struct ConversionContext;
class OutputSet;

// True when the file and its summary were written into the set, to take their
// names at its Commit, or when there is no mesh ("Not 3DModel File. Skip Convert":
// both names skipped). False after "Failed Convert " and the path of the file that
// failed, whose new file is removed.
bool WriteModelFile(const ConversionContext& context, const std::string& modelPath, OutputSet& outputs);

// The summary's text: counts, then the materials, meshes and bones by name.
std::string ModelSummaryText(const ConversionContext& context);

}  // namespace tarvik
