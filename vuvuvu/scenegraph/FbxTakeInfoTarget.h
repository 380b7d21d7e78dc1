#pragma once
// What an animation stack offers the document that stores a take record for it:
// the stack takes the take's description and time spans. Stacks belong to the
// animation subsystem, which implements this; the document reaches them only
// through it.

namespace vuvuvu {

class FbxTakeRecord;

class FbxTakeInfoTarget {
public:
    // A null record clears the description and the spans.
    virtual void ResetFromTakeInfo(const FbxTakeRecord* record) = 0;

protected:
    ~FbxTakeInfoTarget() = default;
};

}  // namespace vuvuvu
