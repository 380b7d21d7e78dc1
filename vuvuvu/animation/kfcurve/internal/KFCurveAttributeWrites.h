#pragma once

// Internal to the library: a key's attribute handed out for writing. Handing one
// out moves the curve's change stamp, so the caller writes it at once; a pointer
// kept and written later would leave every evaluator's cache stale. The curve's own
// edits, the curve object it backs and the tests reach the attributes here, and the
// curve lets nothing else at them.

#include <cstdint>

namespace vuvuvu {

class KFCurve;
struct KFCurveKeyAttribute;

class KFCurveAttributeWrites {
public:
    // Key n's attribute, its own when no other key shares it, else a copy made
    // its own; null for an index outside the keys.
    static KFCurveKeyAttribute* Writable(KFCurve& curve, int32_t n);
    // Key n ends with an attribute of its own (a copy of a shared one, a zeroed
    // one when it had none); null for an index outside the keys.
    static KFCurveKeyAttribute* Detach(KFCurve& curve, int32_t n);
};

}  // namespace vuvuvu
