/*
 * Gives each import event class its type id, registered under the class's name on the first call
 * and kept in a static for later ones.
 */
#include "vuvuvu/fileio/FbxImportEvents.h"

namespace vuvuvu {

int32_t FbxEventPreImport::GetStaticTypeId() {
    static const int32_t id = RegisterTypeName("FbxEventPreImport");
    return id;
}

int32_t FbxEventPostImport::GetStaticTypeId() {
    static const int32_t id = RegisterTypeName("FbxEventPostImport");
    return id;
}

int32_t FbxEventReferencedDocument::GetStaticTypeId() {
    static const int32_t id = RegisterTypeName("FbxEventReferencedDocument");
    return id;
}

}  // namespace vuvuvu
