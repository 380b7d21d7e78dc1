#pragma once
// The converter's whole road through the scene library: checks the input path,
// sets up manager, settings, scene and importer, reads the file, converts the
// geometry to triangles and has ExtractScene fill the context. Every scene object
// is gone again when it returns, by any path.

#include <string>

namespace tarvik {

struct ConversionContext;

// Sets the input's size in the context and opens its account (RunMemoryLimit).
// False, after printing its one line, when the path is missing (" Are Not Found.")
// or cannot be examined ("Failed Import ").
bool MeasureInput(ConversionContext& context, const std::string& inputPath);

// True when the importer read the file and the extraction ran to its end. False,
// after printing the one line of the stage that failed: "Failed Import <path>" when
// the importer refuses or fails to read it; "Failed Convert <path>[: why]" when its
// surfaces or triangles find no room in context.memory, or memory runs out while
// they are made; "Failed Extract <path>: why" for an ExtractionError or memory
// running out in the extraction. Media the read extracted beside the file go again
// when a later stage fails (a failed read takes them back itself).
bool ImportScene(ConversionContext& context, const std::string& inputPath);

}  // namespace tarvik
