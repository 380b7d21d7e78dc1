#pragma once
// Scene objects held the plain way, the floor of the benchmarks that make and
// destroy library objects: a name, the values of the object's properties, and
// the objects connected to it in both directions.

#include <algorithm>
#include <string>
#include <vector>

namespace vuvuvu::bench {

struct PlainObject {
    std::string name;
    std::vector<double> values;
    std::vector<PlainObject*> sources;
    std::vector<PlainObject*> destinations;

    PlainObject(const char* objectName, size_t valueCount) : name(objectName), values(valueCount, 0.0) {}
};

inline void PlainConnect(PlainObject& source, PlainObject& destination) {
    source.destinations.push_back(&destination);
    destination.sources.push_back(&source);
}

// Takes the object out of the lists of everything connected to it, then frees it.
inline void PlainDestroy(PlainObject* object) {
    const auto drop = [object](std::vector<PlainObject*>& list) {
        const auto found = std::find(list.begin(), list.end(), object);
        if (found != list.end()) list.erase(found);
    };
    for (PlainObject* source : object->sources) drop(source->destinations);
    for (PlainObject* destination : object->destinations) drop(destination->sources);
    delete object;
}

// Tears down a scene held the plain way, `members` holding the scene first: every
// member leaves its neighbours' lists but the scene's, which goes last, whole.
inline void PlainDestroyScene(std::vector<PlainObject*>& members) {
    PlainObject* scene = members.front();
    for (size_t i = 1; i < members.size(); ++i) {
        PlainObject* member = members[i];
        member->destinations.erase(
            std::find(member->destinations.begin(), member->destinations.end(), scene));
        PlainDestroy(member);
    }
    scene->sources.clear();
    PlainDestroy(scene);
    members.clear();
}

}  // namespace vuvuvu::bench
