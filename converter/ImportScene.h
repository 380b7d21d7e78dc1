#pragma once
// The converter's whole road through the scene library: checks the input path,
// sets up manager, settings, scene and importer, reads the file, converts the
// geometry to triangles and has ExtractScene fill the context. Every scene object
// is gone again when it returns, by any path.

#include <string>

namespace vuvuvu {
class FbxHeldFile;
class FbxMadeFiles;
class FbxReplacingFileSet;
}  // namespace vuvuvu

namespace tarvik {

struct ConversionContext;

// Sets the input's size in the context, from the file the run holds of it (none when
// it could not be opened), and opens its account (RunMemoryLimit). False, after
// printing its one message, when the path is missing (" Are Not Found."), cannot be
// opened ("Failed Import <path>: <the system's reason>", Permission denied) or names a
// folder ("...: Is a directory") or no regular file, a FIFO or a device, which could
// not be read twice or might never end ("...: not a regular file").
bool MeasureInput(ConversionContext& context, const std::string& inputPath, const vuvuvu::FbxHeldFile& input);

// True when the importer read the file and the extraction ran to its end. False,
// after printing the one message of the stage that failed: "Failed Import <path>" when
// the importer refuses or fails to read it, with ": <media file>: <the system's
// reason>" when a media file could not be made, written or named (the file relative to
// the input's folder); "Failed Convert <path>[: why]" when its surfaces or triangles
// find no room in context.memory, or memory runs out while they are made; "Failed
// Extract <path>: why" for an ExtractionError or memory running out in the extraction.
// A read that succeeds first prints a line for each embedded file it left out on
// purpose (an unsafe name). The record of the media the read extracted beside the file
// goes to `media`, whatever the answer, for the caller to keep or take back once the
// run's outcome is known. With `stage`, those in its media folder are staged in that
// set instead, to take their names at its commit (vuvuvu::FbxImporter::SetMediaStage). A file no reader
// recognises says so (": not an FBX file (why)"). A read that fails once the path names another file than
// `input`, the one the run holds, or none says that instead ("...: the input was replaced or removed while
// the run read it").
bool ImportScene(ConversionContext& context, const std::string& inputPath, const vuvuvu::FbxHeldFile& input,
                 vuvuvu::FbxMadeFiles& media, vuvuvu::FbxReplacingFileSet* stage = nullptr);

// Whether the path still names `input`, the file the run holds; else false after
// "Failed Import <input>: the input was replaced or removed while the run read it"
// where another file or none has the name, or "Failed Import <input>: <the system's
// reason>" where the look at it was refused (a failing disk), which tells neither.
bool InputStillNamed(const std::string& inputPath, const vuvuvu::FbxHeldFile& input);

}  // namespace tarvik
