#!/usr/bin/env python3
"""Expected values for KFCurveEvaluationTest, computed apart from the library:
the segment rules written out again in Python, with every single-precision step
rounded to float32 as the evaluation stages it (a segment's value levels are formed
in double precision and rounded once each). Prints the C++ tables that the
test holds; rerun after changing a curve below and paste the output.

usage: kfcurve_expected.py
"""
import math
import struct

TICKS = 141120000


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def secs(a, b):
    return (b - a) / TICKS


class Key:
    def __init__(self, seconds, value, flags=0x2108, d0=0.0, d1=0.0, w0=3333, w1=3333, bias=None):
        self.t = round(seconds * TICKS)
        self.v = f32(value)
        self.flags = flags
        self.d0 = f32(d0)
        self.d1 = f32(d1)
        self.w0 = w0
        self.w1 = w1
        if bias is not None:  # a TCB key keeps its bias in the weight word
            bits = struct.unpack("I", struct.pack("f", bias))[0]
            self.w0 = bits & 0xFFFF
            self.w1 = bits >> 16
        self.bias = bias


def interp(k):
    return k.flags & 0xE


def field(k):
    return k.flags & 0xF00


def is_auto(k):
    return field(k) in (0x100, 0x900)


def is_user(k):
    return field(k) in (0x400, 0xC00)


def is_tcb(k):
    return field(k) == 0x200


class Curve:
    def __init__(self, keys):
        self.k = keys

    def secant(self, a, b):  # double: float difference over seconds
        s = secs(self.k[a].t, self.k[b].t)
        return 0.0 if s <= 0 else f32(self.k[b].v - self.k[a].v) / s

    def single_secant(self, a, b):
        s = f32(secs(self.k[a].t, self.k[b].t))
        return 0.0 if s <= 0 else f32(f32(self.k[b].v - self.k[a].v) / s)

    def secants(self, n):
        c = len(self.k)
        left = self.single_secant(n - 1, n) if n > 0 else 0.0
        right = self.single_secant(n, n + 1) if n < c - 1 else 0.0
        if n == 0:
            left = right
        if n == c - 1:
            right = left
        return left, right

    def left_from_auto(self, n, x):
        L, R = self.secants(n)
        if abs(x - 100) < 1e-5:
            return f32(L)
        if abs(x + 100) < 1e-5:
            return f32(R)
        blend = ((100 - x) / 100 * R + (x + 100) / 100 * L) / 2
        if x > 500:
            return f32(((x - 500) / 500) ** 2 * (1000 if L > R else -1000) + blend)
        if x < -500:
            return f32(((x + 500) / -500) ** 2 * (-1000 if L > R else 1000) + blend)
        return f32(blend)

    def right_from_auto(self, n, x):
        L, R = self.secants(n)
        if abs(x - 100) < 1e-5:
            return f32(R)
        if abs(x + 100) < 1e-5:
            return f32(L)
        blend = ((100 - x) / 100 * L + (x + 100) / 100 * R) / 2
        tie = abs(L - R) < 1e-5
        up = (R >= L) if tie else (R > L)
        if x > 500:
            return f32(((x - 500) / 500) ** 2 * (1000 if up else -1000) + blend)
        if x < -500:
            return f32(((x + 500) / -500) ** 2 * (-1000 if up else 1000) + blend)
        return f32(blend)

    def progressive(self, n):
        c = len(self.k)
        if c < 3 or n <= 0 or n >= c - 1:
            return 0.0

        def slope(a, b):
            s = f32(secs(self.k[a].t, self.k[b].t))
            return 0.0 if s <= 0 else f32(self.k[b].v - self.k[a].v) / s

        l, r, s = 3 * slope(n - 1, n), 3 * slope(n, n + 1), slope(n - 1, n + 1)
        pos = l >= 0
        if (r >= 0) != pos or (s >= 0) != pos:
            return 0.0
        return f32(min(s, r, l) if pos else max(s, r, l))

    def flat(self, n):
        k = self.k[n]
        if not (k.flags & 0x100 and k.flags & 0x1000):
            return False, False
        eq = lambda m: abs(f32(k.v - self.k[m].v)) <= f32(1e-4)
        brk = k.flags & 0x800
        pcubic = n > 0 and interp(self.k[n - 1]) == 0x8
        left = right = False
        if pcubic and eq(n - 1):
            left = True
            right = right or not brk
        if n < len(self.k) - 1 and eq(n + 1):
            right = True
            if not brk and pcubic:
                left = True
        return left, right

    def tcb(self, k):
        return k.d0, k.d1, k.bias

    def right_d(self, n):
        c = len(self.k)
        if n >= c - 1:
            return self.left_d(n) if c > 1 else 0.0
        k = self.k[n]
        if interp(k) == 0x2:
            return 0.0
        if interp(k) == 0x4:
            return f32(self.secant(n, n + 1))
        if is_auto(k):
            if self.flat(n)[1]:
                return 0.0
            p = k.d0
            if k.flags & 0x6000 == 0x6000:
                return self.progressive(n)
            if k.flags & 0x2000 and abs(p) < 0.01:
                return f32(self.secant(0, 1) if n == 0 else self.secant(n - 1, n + 1))
            return self.right_from_auto(n, p)
        if is_tcb(k):
            T, C, B = self.tcb(k)
            if n == 0:
                return f32((1 - T) * (1 - C) * (1 - B) * self.secant(0, 1))
            return f32((1 - T) / 2 * ((1 + C) * (1 + B) * self.secant(n - 1, n) + (1 - C) * (1 - B) * self.secant(n, n + 1)))
        if is_user(k):
            return k.d0
        return 0.0

    def auto_left(self, n, flags, p):
        if flags & 0x6000 == 0x6000:
            return self.progressive(n)
        if flags & 0x2000 and abs(p) < 0.01:
            return f32(self.secant(n - 1, n) if n == len(self.k) - 1 else self.secant(n - 1, n + 1))
        return self.left_from_auto(n, p)

    def tcb_left(self, n, src):
        T, C, B = self.tcb(src)
        if n == len(self.k) - 1:
            return f32((1 - T) * (1 - C) * (1 + B) * self.secant(n - 1, n))
        return f32((1 - T) / 2 * ((1 - C) * (1 + B) * self.secant(n - 1, n) + (1 + C) * (1 - B) * self.secant(n, n + 1)))

    def left_d(self, n):
        c = len(self.k)
        if n <= 0:
            return self.right_d(0) if c > 1 else 0.0
        P, K = self.k[n - 1], self.k[n]
        last = n == c - 1
        if interp(P) == 0x4:
            return f32(self.secant(n - 1, n))
        if interp(P) != 0x8:
            return 0.0
        if interp(K) == 0x8:
            if is_auto(K):
                if self.flat(n)[0]:
                    return 0.0
                p = P.d1
                if is_tcb(P):
                    p = 100.0 if K.flags & 0x800 else (0.0 if last else -K.d0)
                return self.auto_left(n, K.flags, p)
            if is_tcb(K):
                return self.tcb_left(n, K)
            if field(K) == 0x400:
                return (0.0 if last else K.d0) if is_tcb(P) else P.d1
            if field(K) == 0xC00:
                return self.tcb_left(n, P) if is_tcb(P) else P.d1
            return 0.0
        if is_auto(P):
            return self.auto_left(n, P.flags, P.d1)
        if is_user(P):
            return P.d1
        return 0.0

    def weight_r(self, i):
        k = self.k[i]
        ok = i < len(self.k) - 1 and interp(k) == 0x8 and k.flags & 0xD00 and k.flags & 0x1000000
        return f32(f32(k.w0) / f32(9999)) if ok else f32(1 / 3)

    def weight_l(self, j):
        p = self.k[j - 1]
        return f32(f32(p.w1) / f32(9999)) if p.flags & 0x2000000 else f32(1 / 3)

    def index(self, t):
        k = self.k
        for n in range(1, len(k)):
            if k[n].t >= t:
                if k[n].t == t:
                    return float(n)
                return (n - 1) + secs(k[n - 1].t, t) / secs(k[n - 1].t, k[n].t)
        raise ValueError("inside the keys only")

    def value(self, seconds):
        t = round(seconds * TICKS)
        x = self.index(t)
        i, j = math.floor(x), math.ceil(x)
        if i == j:
            return self.k[i].v
        ki, kj = self.k[i], self.k[j]
        assert interp(ki) == 0x8
        span = f32(secs(ki.t, kj.t))
        d0, d1 = self.right_d(i), self.left_d(j)
        p0, p3 = ki.v, kj.v
        if ki.flags & 0x3000000:
            w0, w1 = self.weight_r(i), self.weight_l(j)
            s = solve(f32(x - i), w0, w1)
            p1 = f32(p0 + f32(f32(d0 * span) * w0))
            p2 = f32(p3 - f32(f32(d1 * span) * w1))
            return value_bezier(p0, p1, p2, p3, 1 - s)
        p1 = f32(p0 + f32(f32(d0 * span) / 3.0))
        p2 = f32(p3 - f32(f32(d1 * span) / 3.0))
        return value_bezier(p0, p1, p2, p3, x - i)


def lerp(a, b, u):
    return f32(a + f32(f32(b - a) * u))


def bezier(p0, p1, p2, p3, u):
    a, b, c = lerp(p0, p1, u), lerp(p1, p2, u), lerp(p2, p3, u)
    return lerp(lerp(a, b, u), lerp(b, c, u), u)


def value_lerp(a, b, u):  # a value level: double precision, one rounding
    return f32(a + (b - a) * u)


def value_bezier(p0, p1, p2, p3, u):
    a, b, c = value_lerp(p0, p1, u), value_lerp(p1, p2, u), value_lerp(p2, p3, u)
    return value_lerp(value_lerp(a, b, u), value_lerp(b, c, u), u)


def residual(s, target, w0, w1):
    return f32(bezier(0.0, w0, f32(1 - w1), 1.0, f32(1 - s)) - target)


def solve(target, w0, w1):
    fa, fb = residual(0.0, target, w0, w1), residual(1.0, target, w0, w1)
    cur, fcur, prev, fprev = 1.0, fb, 0.0, fa
    if abs(fa) < abs(fb):
        cur, fcur, prev, fprev = 0.0, fa, 1.0, fb
    for _ in range(15):
        spread = f32(fcur - fprev)
        if spread == 0:
            break
        delta = f32(f32(f32(prev - cur) * fcur) / spread)
        prev, fprev = cur, fcur
        cur = f32(cur + delta)
        fcur = residual(cur, target, w0, w1)
        if abs(delta) < f32(1e-6) or fcur == 0 or fcur == fprev:
            break
    return cur


CURVES = {
    "user": [Key(0, 0, 0x408, 2, -1), Key(1.5, 3, 0x408, 0.5, 4), Key(2, 1, 0x408)],
    "auto": [Key(0, 0), Key(1, 3), Key(2.5, -1), Key(3, 2)],
    "autoValues": [Key(0, 0, 0x108, 30, -40), Key(1, 3, 0x108, 250, 700), Key(2.5, -1, 0x108, -650, 0), Key(3, 2)],
    "tcb": [Key(0, 0, 0x208, 0.5, 0.25, bias=-0.5), Key(1, 3, 0x208, -0.3, 0.6, bias=0.2), Key(2.5, -1, 0x208, 0, 0, bias=0), Key(3, 2, 0x208, 0.1, -0.2, bias=0.3)],
    "clamped": [Key(0, 1, 0x1108), Key(1, 1.00005, 0x1108), Key(2, 2, 0x1108), Key(3, 0.5, 0x1908, 40, 60), Key(4, 0.5, 0x1108)],
    "progressive": [Key(0, 0, 0x6108), Key(1, 1, 0x6108), Key(2, 3, 0x6108), Key(2.5, 2, 0x6108), Key(3.5, 2.5, 0x6108)],
    "weighted": [Key(0, 0, 0x3000408, 2, -1, 2500, 6000), Key(1, 3, 0x1000408, 0.5, 4, 8000, 3333), Key(2, 1, 0x408)],
}
TIMES = [0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.2, 1.5, 1.7, 2.0, 2.2, 2.5, 2.75, 2.9, 3.0, 3.3, 3.5]


def main():
    for name, keys in CURVES.items():
        curve = Curve(keys)
        end = keys[-1].t / TICKS
        rows = []
        for s in TIMES:
            if s <= end:
                rows.append("{%s, %s}" % (repr(s), float.hex(curve.value(s))))
        print("// %s" % name)
        print("const Sample k%sSamples[] = {%s};" % (name[0].upper() + name[1:], ", ".join(rows)))
        ders = ", ".join("{%s, %s}" % (float.hex(curve.left_d(n)), float.hex(curve.right_d(n))) for n in range(len(keys)))
        print("const KeySlopes k%sSlopes[] = {%s};" % (name[0].upper() + name[1:], ders))


if __name__ == "__main__":
    main()
