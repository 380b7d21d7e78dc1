#pragma once
// Events sent to objects' listeners. Each event class has a process-wide type id,
// registered under its name on first use.

#include <cstdint>

#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

class FbxEventObject {
public:
    virtual ~FbxEventObject() = default;
    virtual int32_t GetTypeId() const = 0;
    virtual const char* GetEventName() const = 0;

    // A known name gives its id; a new one gets the next, starting at 2.
    static int32_t RegisterTypeName(const char* name);
};

// A property's value was stored.
class FbxObjectPropertyChanged final : public FbxEventObject {
public:
    explicit FbxObjectPropertyChanged(const FbxPropertyRef& property) : mProperty(property) {}
    static int32_t StaticTypeId();
    int32_t GetTypeId() const override { return StaticTypeId(); }
    const char* GetEventName() const override { return "FbxObjectPropertyChanged"; }
    const FbxPropertyRef& Property() const { return mProperty; }

private:
    FbxPropertyRef mProperty;
};

}  // namespace vuvuvu
