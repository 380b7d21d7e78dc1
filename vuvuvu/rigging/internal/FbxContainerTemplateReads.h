#pragma once

// Internal to the library: the parse a container template holds, read out. Nothing
// of the library needs it; the tests that show one parse shared by many templates
// read it here, and the installed template offers only whether it holds one.

#include "vuvuvu/rigging/FbxContainerTemplate.h"

namespace vuvuvu {

class FbxContainerTemplateReads {
public:
    // The parse the template holds, shared with every template that took it; null
    // when it holds none.
    static FbxParsedTemplateFile* ParsedFile(const FbxContainerTemplate& containerTemplate) {
        return containerTemplate.mDocument.get();
    }
};

}  // namespace vuvuvu
