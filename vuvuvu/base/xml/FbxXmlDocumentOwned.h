#pragma once
// A libxml2 document held by one owner, freed with it.

#include <memory>

struct _xmlDoc;

namespace vuvuvu {

struct FbxXmlDocFree {
    void operator()(_xmlDoc* document) const;
};
using FbxXmlDocOwned = std::unique_ptr<_xmlDoc, FbxXmlDocFree>;

}  // namespace vuvuvu
