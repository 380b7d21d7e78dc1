# Expected keys of the gimbal killer test in FbxRotationFiltersTest.cpp: the turn
# between two keys about one axis, halved until one step stays under sqrt(75)
# degrees, as plain angle arithmetic (a quaternion about X is its half angle).
# Gimbal killer over two keys about X: (0 at 0 s) and (40 at 1 s).
import math
def run(p, tp, c, tc):
    keys=[(tp,p)]
    while (c-p)**2 >= 75 and tc-tp >= 1/1200:
        d=math.radians(c-p)
        K=0.5
        while True:
            x=K*math.sin(d/2); w=K*math.cos(d/2)+(1-K)
            m=p+math.degrees(2*math.atan2(x,w)); tm=(1-K)*tp+K*tc
            if (m-p)**2 < 75 or tm-tp < 1/1200: break
            K/=2
        keys.append((tm,m)); p,tp=m,tm
    keys.append((tc,c))
    return keys
for t,v in run(0.0,0.0,40.0,1.0): print("%.12f %.9f"%(t,v))
