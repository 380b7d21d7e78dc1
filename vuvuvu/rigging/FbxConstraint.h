#pragma once
// Constraints tie a constrained object to source objects (position, rotation,
// scale, parent, aim, single-chain IK, custom; the character is one more kind).
// Nothing here evaluates them: each kind is its table of typed properties, the
// related objects connected as sources of its reference properties, where the
// readers put them.

#include <cstdint>
#include <span>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

// The value of FbxConstraint::ConstraintKind.
enum class FbxConstraintKind : int32_t {
    eNone = 0,
    ePosition = 1,
    eRotation = 2,
    eScale = 3,
    eParent = 4,
    eSingleChainIK = 5,
    eAim = 6,
    eCharacter = 7,
    eCustom = 8,
};

// One declared property of a kind: its type and default (x alone for scalars).
struct FbxConstraintPropertyRow {
    enum Type : uint8_t { eBool, eWeight, eNumber, eEnum, eVector, eObject };
    const char* name;
    Type type;
    double x, y, z;
    bool animatable;
};

// A kind's own properties after the base three, and which of them hold the
// constrained object and the sources (-1: the base's answers, none).
struct FbxConstraintLayout {
    FbxConstraintKind kind;
    std::span<const FbxConstraintPropertyRow> rows;
    int32_t constrainedRow;
    int32_t sourceRow;
};

class FbxConstraint : public FbxObject {
public:
    static constexpr int32_t kMaxOwnProperties = 11;

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);

    FbxConstraint(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    void DeclareProperties(bool firstInstance) override;

    FbxConstraintKind ConstraintKind() const { return Layout().kind; }
    // Null unless the kind names a constrained object.
    virtual FbxObject* ConstrainedObject() const;
    virtual int32_t SourceCount() const;
    // Null outside 0 ..< SourceCount().
    virtual FbxObject* SourceAt(int32_t index) const;

    const FbxPropertyRef& Active() const { return mActive; }
    const FbxPropertyRef& Lock() const { return mLock; }
    const FbxPropertyRef& Weight() const { return mWeight; }
    // The kind's own property at its row, invalid past them.
    FbxPropertyRef OwnProperty(int32_t row) const;

protected:
    virtual const FbxConstraintLayout& Layout() const;

private:
    FbxPropertyRef mActive;
    FbxPropertyRef mLock;
    FbxPropertyRef mWeight;
    FbxPropertyRef mOwn[kMaxOwnProperties];
};

}  // namespace vuvuvu
