#pragma once
// Named data types of animation curve nodes ("Number", "Lcl Translation",
// "Color" ...): the size and component count of one value, its zero value, its
// text form both ways and the names of its components. The built-in handlers
// and the registry that finds them by name come into being on first use.

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

class TypedValueHandler {
public:
    // Registers the handler, which must outlive every lookup; it leaves the
    // registry when destroyed. Neither is thread-safe: register before threads
    // share the registry.
    TypedValueHandler(const char* name, int32_t size, int32_t componentCount, const TypedValueHandler* base);
    virtual ~TypedValueHandler();
    TypedValueHandler(const TypedValueHandler&) = delete;
    TypedValueHandler& operator=(const TypedValueHandler&) = delete;

    virtual bool SetZero(void* value) const;
    virtual bool FromText(const char* text, void* value) const;
    // Writes at most capacity - 1 characters and a terminating zero.
    virtual bool ToText(char* buffer, size_t capacity, const void* value) const;
    // A component's name, "?" past the named ones, or null for a kind whose
    // components have no names.
    virtual const char* ComponentName(int32_t index) const;

    const char* Name() const { return mName; }
    int32_t Size() const { return mSize; }
    int32_t ComponentCount() const { return mComponentCount; }
    // The handler whose value layout this one shares ("Number", "Vector",
    // "Vector4", "Matrix" or "Time"); a base names itself.
    const TypedValueHandler* Base() const { return mBase; }

    // By exact (case-sensitive) name; "Trigger" is another name of "Action".
    static const TypedValueHandler* Find(const char* name);

    // The 47 built-in handlers in their fixed places: the five bases at 0 to 4
    // ("Number", "Vector", "Vector4", "Time", "Matrix"), "Action" at 7,
    // "TimeWarp" at 19, "Lcl Translation", "Lcl Rotation", "Lcl Scaling" at 32 to 34.
    static constexpr int32_t kBuiltInCount = 47;
    static const TypedValueHandler* BuiltInAt(int32_t place);
    static constexpr int32_t kActionPlace = 7;
    static constexpr int32_t kTimeWarpPlace = 19;
    static constexpr int32_t kLclTranslationPlace = 32;
    static constexpr int32_t kLclRotationPlace = 33;
    static constexpr int32_t kLclScalingPlace = 34;

    // The registry, sorted by name in byte order.
    static int32_t RegisteredCount();
    static const TypedValueHandler* RegisteredAt(int32_t index);

private:
    static void Register(const TypedValueHandler* handler);

    int32_t mSize;
    int32_t mComponentCount;
    const char* mName;
    const TypedValueHandler* mBase;
};

}  // namespace vuvuvu
