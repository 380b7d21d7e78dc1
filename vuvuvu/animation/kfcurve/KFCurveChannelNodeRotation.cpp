// Quaternion interpolation of an Euler-rotation node between the keys of its X
// channel: the rotations at the four keys around the time are taken relative to
// the rotation at the key before it, interpolated as quaternions (linear or
// cubic from the keys' tangents, spherical, spherical cubic, or by the key's
// interpolation), and turned back into the node's Euler angles.

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveAutoTangents.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

namespace vuvuvu {

namespace {

// Four plain numbers, scalar part last, starting as the identity. The arithmetic below may leave
// unit length, as sums and tangents do.
struct Quat4 {
    double v[4] = {0.0, 0.0, 0.0, 1.0};

    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

Quat4 FromQuat(const FbxQuat& q) {
    return {{q[0], q[1], q[2], q[3]}};
}

double Dot(const Quat4& a, const Quat4& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

Quat4 Scaled(const Quat4& a, double s) {
    return {{a[0] * s, a[1] * s, a[2] * s, a[3] * s}};
}

Quat4 Sum(const Quat4& a, const Quat4& b) {
    return {{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}};
}

Quat4 Difference(const Quat4& a, const Quat4& b) {
    return Sum(a, Scaled(b, -1.0));
}

// Straight blend without normalizing: halfway between two perpendicular unit quaternions the
// length is about 0.707.
Quat4 Lerp(const Quat4& a, const Quat4& b, double u) {
    return Sum(Scaled(a, 1.0 - u), Scaled(b, u));
}

// b negated when it points away from a, so that interpolation takes the short way.
void KeepContinuous(const Quat4& a, Quat4& b) {
    // A quaternion and its negative are the same rotation, so the sign may be chosen freely. b is
    // changed in place.
    if (Dot(a, b) < 0.0) b = Scaled(b, -1.0);
}

// Blends along the arc at constant speed. b is a copy, so turning it to the nearer sign does not
// reach the caller.
Quat4 Slerp(const Quat4& a, Quat4 b, double u) {
    double d = Dot(a, b);
    if (d < 0.0) {
        d = -d;
        b = Scaled(b, -1.0);
    }
    double wa = 1.0 - u;
    double wb = u;
    // For nearly equal inputs the sine goes to zero and the division would fail, so the linear
    // weights stay. A dot product rounded to just above 1 lands here too and never reaches acos.
    if (1.0 - d > 2.220446049250313e-16) {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        wa = std::sin((1.0 - u) * theta) / s;
        wb = std::sin(u * theta) / s;
    }
    return Sum(Scaled(a, wa), Scaled(b, wb));
}

// a reflected through b.
Quat4 Double(const Quat4& a, const Quat4& b) {
    // Continues the arc from a through b by the same angle: a at 10 degrees and b at 30 give 50. b
    // must have unit length.
    return Difference(Scaled(b, 2.0 * Dot(a, b)), a);
}

enum class Side { eOutgoing, eIncoming };

// Bezier control point at key b for a smooth path from a to c. The arc from a is continued past b
// and averaged with c; for the incoming side that point is mirrored back through b. Equal steps at
// 0, 30, 60 degrees give 40 for outgoing and 20 for incoming, a third of the way along each
// neighbouring segment.
Quat4 ControlPoint(const Quat4& a, const Quat4& b, const Quat4& c, Side side) {
    const Quat4 m = Sum(Double(a, b), c);
    FbxQuat unit(m[0], m[1], m[2], m[3]);
    unit.MakeUnit();
    Quat4 mid = FromQuat(unit);
    if (side == Side::eIncoming) mid = Double(mid, b);
    return Slerp(b, mid, 1.0 / 3.0);
}

// Evaluates the Bezier segment by three rounds of blending at the same u, giving p0 at 0 and p3 at
// 1. The blend decides whether the path is straight or spherical.
template <typename Blend>
Quat4 DeCasteljau(const Quat4& p0, const Quat4& p1, const Quat4& p2, const Quat4& p3, double u, Blend blend) {
    const Quat4 s01 = blend(p0, p1, u);
    const Quat4 s12 = blend(p1, p2, u);
    const Quat4 s23 = blend(p2, p3, u);
    return blend(blend(s01, s12, u), blend(s12, s23, u), u);
}

double Seconds(int64_t ticks) {
    return FbxTimeValue(ticks).Seconds();
}

// Y's or Z's key index when that key lies at the X key's time, else -1.
int32_t KeyAtSameTime(const KFCurve& curve, int32_t index, int64_t time) {
    // Y and Z may have fewer keys than X or none around this time, so their indexes can lie
    // outside the curve.
    if (index < 0 || index >= curve.CountKeys()) return -1;
    return curve.GetKeyTime(index).Ticks() == time ? index : -1;
}

// The four key rotations with the parameters of the segment around the time.
struct Segment {
    // Curves and index arrays run X, Y, Z. Entry 0 of floors and ceilings stays unused, as X has
    // i0 and i1. The q entries belong to the times tp, t0, t1, tn, relative to base, so q[1] is
    // the identity up to rounding.
    const KFCurve* curves[3] = {};
    int32_t i0 = 0, i1 = 0;
    int32_t floors[3] = {}, ceilings[3] = {};
    int64_t tp = 0, t0 = 0, t1 = 0, tn = 0;
    double u = 0.0;
    FbxAffineMatrix base;  // the rotation at key i0
    FbxAffineMatrix baseInverse;
    Quat4 q[4];
};

Quat4 RelativeQuaternion(const Segment& s, const FbxAffineMatrix& rotation) {
    return FromQuat(s.baseInverse.Multiply(rotation).ExtractQuaternion());
}

// The rotation of a control point given as Euler XYZ angles, relative to key i0.
Quat4 ControlQuaternion(const Segment& s, bool right) {
    // Control points lie a third of the segment from their key: for 0 to 300 the right one is at
    // 100 and the left one at 200.
    const int64_t offset = (s.t1 - s.t0) / 3;
    const int32_t key = right ? s.i0 : s.i1;
    const int64_t keyTime = right ? s.t0 : s.t1;
    double angles[3];
    for (int c = 0; c < 3; ++c) {
        const KFCurve& curve = *s.curves[c];
        const int32_t index =
            c == 0 ? key : KeyAtSameTime(curve, right ? s.floors[c] : s.ceilings[c], keyTime);
        if (index >= 0) {
            angles[c] = right ? curve.KeyRightControlValue(index) : curve.KeyLeftControlValue(index);
        } else {
            // Without a key of its own at this time, Y or Z has no control value to offer, so its
            // curve is sampled at the control point's time.
            angles[c] = curve.ValueAtTime(FbxTimeValue(right ? s.t0 + offset : s.t1 - offset));
        }
    }
    FbxAffineMatrix control;
    control.ReplaceRotation(FbxVec4(angles[0], angles[1], angles[2], 0.0));
    return RelativeQuaternion(s, control);
}

// Kochanek-Bartels tangent of the quaternion velocities around a key.
Quat4 TcbTangent(const KFCurve& x, int32_t key, const Quat4& before, const Quat4& after, bool outgoing,
                 bool otherSideEmpty) {
    const double tension = x.KeyDataWord(key, eKFDataTcbTension);
    const double continuity = x.KeyDataWord(key, eKFDataTcbContinuity);
    const double bias = x.KeyDataWord(key, eKFDataTcbBias);
    Quat4 a, b;
    if (outgoing) {
        a = Scaled(after, (1.0 - continuity) * (1.0 - bias));
        // With no duration on the other side, the near side is counted twice, which makes the
        // tangent one-sided.
        b = otherSideEmpty ? a : Scaled(before, (1.0 + continuity) * (1.0 + bias));
    } else {
        a = Scaled(before, (1.0 - continuity) * (1.0 + bias));
        b = otherSideEmpty ? a : Scaled(after, (1.0 + continuity) * (1.0 - bias));
    }
    return Scaled(Sum(a, b), (1.0 - tension) * 0.5);
}

Quat4 ClassicCubic(const Segment& s) {
    const KFCurve& x = *s.curves[0];
    const double d0 = Seconds(s.t0 - s.tp);
    const double d1 = Seconds(s.t1 - s.t0);
    const double d2 = Seconds(s.tn - s.t1);
    auto velocity = [](const Quat4& from, const Quat4& to, double duration) {
        const Quat4 delta = Difference(to, from);
        // A segment of no duration keeps the bare difference instead of dividing by zero.
        return duration > 0.0 ? Scaled(delta, 1.0 / duration) : delta;
    };
    const Quat4 sv = velocity(s.q[0], s.q[1], d0);
    const Quat4 uv = velocity(s.q[1], s.q[2], d1);
    const Quat4 vv = velocity(s.q[2], s.q[3], d2);

    Quat4 p1;
    const uint32_t outMode = x.KeyTangentModeBits(s.i0, false);
    if (outMode & eKFTangentTcb) {
        // A velocity becomes a Bezier offset when multiplied by a third of the duration: 2 per
        // second over 0.9 seconds moves the control point by 0.6.
        p1 = Sum(s.q[1], Scaled(TcbTangent(x, s.i0, sv, uv, true, d0 <= 0.0), d1 / 3.0));
    } else if (outMode & eKFTangentAuto) {
        double autos[4];
        autos[0] = x.KeyRightAuto(s.i0, false);
        for (int c = 1; c < 3; ++c) {
            const KFCurve& curve = *s.curves[c];
            // Y and Z contribute their own setting only with a key at exactly this time that is
            // not their first; otherwise 0 is used.
            const int32_t index = s.floors[c] > 0 ? KeyAtSameTime(curve, s.floors[c], s.t0) : -1;
            autos[c] = index >= 0 ? curve.KeyRightAuto(index, false) : 0.0;
        }
        // The settings belong to three angles but a quaternion has four components, so the scalar
        // part takes their mean.
        autos[3] = (autos[0] + autos[1] + autos[2]) / 3.0;
        Quat4 tangent;
        for (int k = 0; k < 4; ++k) tangent[k] = RightDerivativeFromAuto(autos[k], sv[k], uv[k]);
        p1 = Sum(s.q[1], Scaled(tangent, d1 / 3.0));
    } else {
        p1 = ControlQuaternion(s, true);
    }

    Quat4 p2;
    const uint32_t inMode = x.KeyTangentModeBits(s.i1, false);
    if (inMode & eKFTangentTcb) {
        // Subtracted, because this control point lies before its key.
        p2 = Difference(s.q[2], Scaled(TcbTangent(x, s.i1, uv, vv, false, d2 <= 0.0), d1 / 3.0));
    } else if (inMode & eKFTangentAuto) {
        double autos[4];
        autos[0] = x.KeyLeftAuto(s.i1, false);
        for (int c = 1; c < 3; ++c) {
            const KFCurve& curve = *s.curves[c];
            const bool notLast = s.ceilings[c] < curve.CountKeys() - 1;
            const int32_t index = notLast ? KeyAtSameTime(curve, s.ceilings[c], s.t1) : -1;
            // On the incoming side the fallback is X's setting, not 0.
            autos[c] = index >= 0 ? curve.KeyLeftAuto(index, false) : autos[0];
        }
        autos[3] = (autos[0] + autos[1] + autos[2]) / 3.0;
        Quat4 tangent;
        for (int k = 0; k < 4; ++k) tangent[k] = LeftDerivativeFromAuto(autos[k], uv[k], vv[k]);
        p2 = Difference(s.q[2], Scaled(tangent, d1 / 3.0));
    } else {
        p2 = ControlQuaternion(s, false);
    }

    const Quat4& p0 = s.q[1];
    Quat4 p3 = s.q[2];
    // The points come from separate conversions and may differ in sign. Each is compared with the
    // one before it after that one is settled, so the order of the three calls matters. p3 is a
    // copy because it may be negated.
    KeepContinuous(p0, p1);
    KeepContinuous(p1, p2);
    KeepContinuous(p2, p3);
    return DeCasteljau(p0, p1, p2, p3, s.u, Lerp);
}

Quat4 SphericalCubic(const Segment& s) {
    // The first control point leaves key i0 and the second arrives at key i1, each shaped by the
    // keys on both sides.
    const Quat4 c1 = ControlPoint(s.q[0], s.q[1], s.q[2], Side::eOutgoing);
    const Quat4 c2 = ControlPoint(s.q[1], s.q[2], s.q[3], Side::eIncoming);
    return DeCasteljau(s.q[1], c1, c2, s.q[2], s.u, Slerp);
}

}  // namespace

// Returns false, with out untouched, when quaternion interpolation does not apply: another mode, a
// tree that is not three plain curves, fewer than two X keys, or a time on or outside X's keys. On
// success it writes three angles in the node's rotation order.
bool KFCurveChannelNode::InterpolateRotation(double* out, FbxTimeValue time, int32_t* hint) {
    if (mQuaternionMode < 1 || mQuaternionMode > 4 || mChildren.Count() != 3) return false;
    Segment s;
    for (int c = 0; c < 3; ++c) {
        const KFCurveChannelNode* child = mChildren[c];
        if (!child->mCurve || child->mChildren.Count() != 0) return false;
        s.curves[c] = child->mCurve;
    }
    const KFCurve& x = *s.curves[0];
    const int32_t n = x.CountKeys();
    if (n < 2) return false;
    const double f = x.ExtrapolatedKeyIndex(time, hint);
    const double low = std::floor(f);
    const double high = std::ceil(f);
    // An index of 2.3 gives keys 2 and 3 with u = 0.3. Equal floor and ceiling mean the time is
    // right on a key, where nothing is left to interpolate.
    if (low == high || low < 0.0 || high > n - 1) return false;
    s.i0 = static_cast<int32_t>(low);
    s.i1 = static_cast<int32_t>(high);
    const uint32_t interpolation = x.KeyInterpolationBits(s.i0);
    if (mQuaternionMode == 1 && interpolation == eKFInterpolationConstant) return false;

    for (int c = 1; c < 3; ++c) {
        const double g = s.curves[c]->ExtrapolatedKeyIndex(time);
        // Y and Z may be keyed at other times than X, so these indexes are only candidates that
        // KeyAtSameTime checks before use.
        s.floors[c] = static_cast<int32_t>(std::floor(g));
        s.ceilings[c] = static_cast<int32_t>(std::ceil(g));
    }
    s.u = f - low;
    s.t0 = x.GetKeyTime(s.i0).Ticks();
    s.t1 = x.GetKeyTime(s.i1).Ticks();
    const int64_t span = s.t1 - s.t0;
    // A missing neighbour is placed one segment length away: keys at 100 and 130 give 70 and 160.
    s.tp = s.i0 > 0 ? x.GetKeyTime(s.i0 - 1).Ticks() : s.t0 - span;
    s.tn = s.i1 + 1 < n ? x.GetKeyTime(s.i1 + 1).Ticks() : s.t1 + span;

    const FbxRotationOrder order(mRotationOrder);
    const int64_t times[4] = {s.tp, s.t0, s.t1, s.tn};
    FbxAffineMatrix rotations[4];
    for (int k = 0; k < 4; ++k) {
        double angles[3];
        // All three curves are read at X's key times, whether or not Y and Z have keys there.
        for (int c = 0; c < 3; ++c) angles[c] = s.curves[c]->ValueAtTime(FbxTimeValue(times[k]));
        order.EulerToMatrix(rotations[k], FbxVec4(angles[0], angles[1], angles[2], 0.0));
    }
    s.base = rotations[1];
    s.baseInverse = rotations[1].Inverse();
    FbxAffineMatrix relative[4];
    for (int k = 0; k < 4; ++k) relative[k] = s.baseInverse.Multiply(rotations[k]);
    if (mQuaternionMode == 1) {
        // Without a key beyond the segment, the rotation continues as it turned across it.
        if (s.i0 == 0) relative[0] = relative[2].Inverse();
        if (s.i1 == n - 1) relative[3] = relative[2].Multiply(relative[2]);
    }
    for (int k = 0; k < 4; ++k) s.q[k] = FromQuat(relative[k].ExtractQuaternion());
    // Runs forward so that each quaternion is matched to a neighbour whose sign is already final.
    for (int k = 1; k < 4; ++k) KeepContinuous(s.q[k - 1], s.q[k]);

    Quat4 q;
    switch (mQuaternionMode) {
        case 1:
            q = interpolation == eKFInterpolationLinear ? Lerp(s.q[1], s.q[2], s.u) : ClassicCubic(s);
            break;
        case 2:
            q = Slerp(s.q[1], s.q[2], s.u);
            break;
        case 3:
            q = SphericalCubic(s);
            break;
        // Only mode 4 gets here, since the range was checked on entry. It follows the key's
        // interpolation for constant keys and is spherical cubic otherwise.
        default:
            if (interpolation == eKFInterpolationConstant) {
                // The flag makes a constant key hold the next key's rotation across the segment
                // instead of its own.
                q = (x.KeyAttributeOrDefault(s.i0).flags & eKFConstantNext) ? s.q[2] : s.q[1];
            } else {
                q = SphericalCubic(s);
            }
            break;
    }
    FbxAffineMatrix interpolated;
    interpolated.ReplaceQuaternion(FbxQuat(q[0], q[1], q[2], q[3]));
    // The interpolated turn is relative to key i0, so the base is multiplied back on the left
    // before the angles are taken.
    const FbxVec4 angles = order.MatrixToEuler(s.base.Multiply(interpolated));
    for (int c = 0; c < 3; ++c) out[c] = angles[c];
    return true;
}

}  // namespace vuvuvu
