#include "vuvuvu/objects/FbxTypedValueHandler.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {
namespace {

// "x, y, z"-style component names; an index past them reads "?".
struct ComponentNames {
    const char* names[4];
    int32_t count;

    const char* At(int32_t index) const { return index >= 0 && index < count ? names[index] : "?"; }
};

constexpr ComponentNames kXyz = {{"x", "y", "z"}, 3};
constexpr ComponentNames kRgb = {{"r", "g", "b"}, 3};
constexpr ComponentNames kHsb = {{"H", "S", "B"}, 3};
constexpr ComponentNames kUv = {{"U", "V"}, 2};
constexpr ComponentNames kXyzw = {{"x", "y", "z", "w"}, 4};
constexpr ComponentNames kRgba = {{"r", "g", "b", "a"}, 4};

class NumberHandler final : public TypedValueHandler {
public:
    NumberHandler(const char* name, const TypedValueHandler* base) : TypedValueHandler(name, 8, 1, base) {}

    bool SetZero(void* value) const override {
        *static_cast<double*>(value) = 0.0;
        return true;
    }
    // As atof: text that is not a number reads as 0.
    bool FromText(const char* text, void* value) const override {
        *static_cast<double*>(value) = std::strtod(text, nullptr);
        return true;
    }
    bool ToText(char* buffer, size_t capacity, const void* value) const override {
        std::snprintf(buffer, capacity, "%.2f", *static_cast<const double*>(value));
        return true;
    }
    const char* ComponentName(int32_t) const override { return nullptr; }
};

// Three, four or sixteen doubles, written "{a,b,c}" with two decimals each.
class ComponentsHandler final : public TypedValueHandler {
public:
    ComponentsHandler(const char* name, int32_t count, const ComponentNames* names,
                      const TypedValueHandler* base)
        : TypedValueHandler(name, count * 8, count, base), mNames(names) {}

    bool SetZero(void* value) const override {
        std::memset(value, 0, static_cast<size_t>(Size()));
        return true;
    }

    // Each component is stored as soon as it is read, so a text that fails
    // part way leaves the components before the fault set.
    bool FromText(const char* text, void* value) const override {
        double* components = static_cast<double*>(value);
        if (*text != '{') return false;
        const char* at = text + 1;
        for (int32_t i = 0; i < ComponentCount(); ++i) {
            char* end;
            components[i] = std::strtod(at, &end);
            if (end == at) return false;
            at = end;
            if (i + 1 < ComponentCount()) {
                if (*at != ',') return false;
                ++at;
            }
        }
        return *at == '}';
    }

    bool ToText(char* buffer, size_t capacity, const void* value) const override {
        const double* components = static_cast<const double*>(value);
        // 16 values of at most ~320 characters each in "%.2f" form.
        char text[16 * 330 + 4];
        size_t length = 0;
        text[length++] = '{';
        for (int32_t i = 0; i < ComponentCount(); ++i) {
            if (i > 0) text[length++] = ',';
            length += static_cast<size_t>(
                std::snprintf(text + length, sizeof text - length, "%.2f", components[i]));
        }
        text[length++] = '}';
        text[length] = '\0';
        std::snprintf(buffer, capacity, "%s", text);
        return true;
    }

    const char* ComponentName(int32_t index) const override { return mNames ? mNames->At(index) : nullptr; }

private:
    const ComponentNames* mNames;
};

class TimeHandler final : public TypedValueHandler {
public:
    explicit TimeHandler(const char* name) : TypedValueHandler(name, 8, 0, this) {}

    bool SetZero(void* value) const override {
        *static_cast<FbxTimeValue*>(value) = FbxTimeValue();
        return true;
    }
    // A text the time cannot read leaves the value as it was and answers false.
    bool FromText(const char* text, void* value) const override {
        return static_cast<FbxTimeValue*>(value)->FromText(text);
    }
    // Frames with hundredths; false, with an empty buffer, when it does not fit.
    bool ToText(char* buffer, size_t capacity, const void* value) const override {
        constexpr int32_t kFramesWithHundredths = 5;
        return static_cast<const FbxTimeValue*>(value)->ToText(buffer, capacity, kFramesWithHundredths);
    }
    const char* ComponentName(int32_t) const override { return "?"; }
};

// The registry: handler pointers sorted by name, growing as handlers register.
FbxDynArray<const TypedValueHandler*>& Registry() {
    static FbxDynArray<const TypedValueHandler*> registry;
    return registry;
}

// Index of the first registered handler whose name is not below the given one.
int32_t LowerBound(const char* name) {
    const FbxDynArray<const TypedValueHandler*>& registry = Registry();
    int32_t low = 0;
    int32_t high = registry.Count();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (std::strcmp(registry[middle]->Name(), name) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The built-in handlers, declared in the order they register. A handler names
// its base by address, which may belong to a member built after it.
struct BuiltInHandlers {
    NumberHandler action{"Action", &number};
    NumberHandler boolean{"Bool", &number};
    NumberHandler cameraIndex{"Camera Index", &number};
    ComponentsHandler color{"Color", 3, &kRgb, &vector};
    ComponentsHandler colorAndAlpha{"ColorAndAlpha", 4, &kRgba, &vector4};
    ComponentsHandler hsb{"HSB", 3, &kHsb, &vector};
    NumberHandler coneAngle{"Cone angle", &number};
    NumberHandler enumeration{"Enum", &number};
    NumberHandler fieldOfView{"FieldOfView", &number};
    NumberHandler fieldOfViewX{"FieldOfViewX", &number};
    NumberHandler fieldOfViewY{"FieldOfViewY", &number};
    NumberHandler floating{"Float", &number};
    NumberHandler fog{"Fog", &number};
    NumberHandler ikReachRotation{"IK Reach Rotation", &number};
    NumberHandler ikReachTranslation{"IK Reach Translation", &number};
    NumberHandler integer{"Integer", &number};
    NumberHandler intensity{"Intensity", &number};
    ComponentsHandler lclQuaternion{"Lcl Quaternion", 4, &kXyzw, &vector4};
    ComponentsHandler lclRotation{"Lcl Rotation", 3, &kXyz, &vector};
    ComponentsHandler lclScaling{"Lcl Scaling", 3, &kXyz, &vector};
    ComponentsHandler lclTranslation{"Lcl Translation", 3, &kXyz, &vector};
    ComponentsHandler lookAt{"Look at", 3, &kXyz, &vector};
    ComponentsHandler matrix{"Matrix", 16, nullptr, &matrix};
    ComponentsHandler matrixRotation{"Matrix Rotation", 16, nullptr, &matrix};
    ComponentsHandler matrixScaling{"Matrix Scaling", 16, nullptr, &matrix};
    ComponentsHandler matrixTransformation{"Matrix Transformation", 16, nullptr, &matrix};
    ComponentsHandler matrixTranslation{"Matrix Translation", 16, nullptr, &matrix};
    NumberHandler number{"Number", &number};
    NumberHandler occlusion{"Occlusion", &number};
    NumberHandler opticalCenterX{"OpticalCenterX", &number};
    NumberHandler opticalCenterY{"OpticalCenterY", &number};
    ComponentsHandler orientation{"Orientation", 3, &kXyz, &vector};
    ComponentsHandler quaternion{"Quaternion", 4, &kXyzw, &vector4};
    NumberHandler real{"Real", &number};
    NumberHandler roll{"Roll", &number};
    ComponentsHandler rotation{"Rotation", 3, &kXyz, &vector};
    ComponentsHandler scaling{"Scaling", 3, &kXyz, &vector};
    ComponentsHandler scalingUv{"Scaling UV", 3, &kUv, &vector};
    NumberHandler shape{"Shape", &number};
    TimeHandler time{"Time"};
    NumberHandler timeWarp{"TimeWarp", &number};
    ComponentsHandler translation{"Translation", 3, &kXyz, &vector};
    ComponentsHandler translationUv{"Translation UV", 3, &kUv, &vector};
    ComponentsHandler vector4{"Vector4", 4, &kXyzw, &vector4};
    ComponentsHandler vector{"Vector", 3, &kXyz, &vector};
    NumberHandler visibility{"Visibility", &number};
    NumberHandler weight{"Weight", &number};

    // The fixed places the curve code reaches handlers by.
    const TypedValueHandler* const places[TypedValueHandler::kBuiltInCount] = {
        &number,
        &vector,
        &vector4,
        &time,
        &matrix,
        &real,
        &integer,
        &action,
        &intensity,
        &coneAngle,
        &fog,
        &shape,
        &fieldOfView,
        &fieldOfViewX,
        &fieldOfViewY,
        &opticalCenterX,
        &opticalCenterY,
        &roll,
        &cameraIndex,
        &timeWarp,
        &visibility,
        &boolean,
        &floating,
        &enumeration,
        &color,
        &colorAndAlpha,
        &translationUv,
        &scalingUv,
        &hsb,
        &translation,
        &rotation,
        &scaling,
        &lclTranslation,
        &lclRotation,
        &lclScaling,
        &matrixTranslation,
        &matrixScaling,
        &matrixRotation,
        &matrixTransformation,
        &orientation,
        &lookAt,
        &quaternion,
        &lclQuaternion,
        &occlusion,
        &weight,
        &ikReachTranslation,
        &ikReachRotation,
    };
};

const BuiltInHandlers& BuiltIns() {
    // The registry is made first (by the first handler's registration), so it
    // outlives the handlers at exit.
    static const BuiltInHandlers handlers;
    return handlers;
}

}  // namespace

TypedValueHandler::TypedValueHandler(const char* name, int32_t size, int32_t componentCount,
                                     const TypedValueHandler* base)
    : mSize(size), mComponentCount(componentCount), mName(name), mBase(base ? base : this) {
    Register(this);
}

TypedValueHandler::~TypedValueHandler() {
    // Built-ins made before a registration that ran out of memory are destroyed
    // again, and the next use makes them afresh: the registry must not keep them.
    FbxDynArray<const TypedValueHandler*>& registry = Registry();
    for (int32_t i = registry.Count() - 1; i >= 0; --i) {
        if (registry[i] == this) {
            registry.RemoveAt(i);
            break;
        }
    }
}

bool TypedValueHandler::SetZero(void*) const {
    return false;
}

bool TypedValueHandler::FromText(const char*, void*) const {
    return false;
}

bool TypedValueHandler::ToText(char*, size_t, const void*) const {
    return false;
}

const char* TypedValueHandler::ComponentName(int32_t) const {
    return nullptr;
}

void TypedValueHandler::Register(const TypedValueHandler* handler) {
    // Inserting at the bisection point keeps the order a re-sort after an
    // append would give, equal names after those already there.
    int32_t at = LowerBound(handler->Name());
    FbxDynArray<const TypedValueHandler*>& registry = Registry();
    while (at < registry.Count() && std::strcmp(registry[at]->Name(), handler->Name()) == 0) ++at;
    registry.InsertAt(at, handler);
}

const TypedValueHandler* TypedValueHandler::Find(const char* name) {
    BuiltIns();
    if (!name) return nullptr;
    if (std::strcmp(name, "Trigger") == 0) name = "Action";
    const int32_t at = LowerBound(name);
    const FbxDynArray<const TypedValueHandler*>& registry = Registry();
    if (at < registry.Count() && std::strcmp(registry[at]->Name(), name) == 0) return registry[at];
    return nullptr;
}

const TypedValueHandler* TypedValueHandler::BuiltInAt(int32_t place) {
    assert(place >= 0 && place < kBuiltInCount);
    return BuiltIns().places[place];
}

int32_t TypedValueHandler::RegisteredCount() {
    BuiltIns();
    return Registry().Count();
}

const TypedValueHandler* TypedValueHandler::RegisteredAt(int32_t index) {
    BuiltIns();
    assert(index >= 0 && index < Registry().Count());
    return Registry()[index];
}

}  // namespace vuvuvu
