#pragma once
// After a read, every trimmed surface of a scene rebuilds its regions from the
// boundaries the connections gave it; the FBX 7 and the legacy readers share it.

namespace vuvuvu {

class FbxScene;

void FixTrimNurbsSurfaces(FbxScene& scene);

}  // namespace vuvuvu
