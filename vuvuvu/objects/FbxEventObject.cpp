#include "vuvuvu/objects/FbxEventObject.h"

#include <map>
#include <mutex>
#include <string>

namespace vuvuvu {

int32_t FbxEventObject::RegisterTypeName(const char* name) {
    // Registration may come from any thread; the map lives until the process ends.
    static std::mutex guard;
    static std::map<std::string, int32_t> ids;
    const std::lock_guard<std::mutex> lock(guard);
    const auto [it, added] = ids.try_emplace(name ? name : "", static_cast<int32_t>(ids.size()) + 2);
    return it->second;
}

int32_t FbxObjectPropertyChanged::StaticTypeId() {
    static const int32_t id = RegisterTypeName("FbxObjectPropertyChanged");
    return id;
}

}  // namespace vuvuvu
