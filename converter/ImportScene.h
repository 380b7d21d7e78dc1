#pragma once
// The converter's whole road through the scene library: checks the input path,
// sets up manager, settings, scene and importer, reads the file, converts the
// geometry to triangles and has ExtractScene fill the context. Every scene object
// is gone again when it returns, by any path.

#include <string>

namespace tarvik {

struct ConversionContext;

// True when the importer read the file and the extraction ran to its end. False,
// after printing its one line, when the path is missing (" Are Not Found."), cannot
// be examined, or the importer refuses or fails to read it ("Failed Import "), or
// its surfaces would tessellate past what the input's size allows or what the read
// left of context.memory ("Failed Convert <path>: ...", SurfaceBudget.h); the context
// then stays empty. ExtractionError, or std::bad_alloc from the
// extraction, passes to the caller.
bool ImportScene(ConversionContext& context, const std::string& inputPath);

}  // namespace tarvik
