#pragma once
// What the meshes of a scene's NURBS and patches hold at the least. Their grids come
// from the file's tessellation steps, which a few bytes can make as large as the
// library allows (a kilobyte file of one NURBS can ask for 16 million vertices), so
// the conversion checks the plan against the run's account before any grid is made
// and refuses at once only steps whose grids cannot fit; steps that fit are
// tessellated exactly as the file gives them, and the memory line is what stops a
// grid that passes it on the way.

#include <cstdint>

namespace vuvuvu {
struct FbxSurfaceTessellationPlan;
}

namespace tarvik {

// What the grids keep once made, at the least, so that a plan refused at these
// rates could not have been built (the weight tables and resampled clusters are
// work of one surface at a time and count nothing here):
// - a grid point: its mesh's point and its normal, each 4 doubles (the optimised
//   program's peak resident size over an empty run measured 262 to 385 bytes a
//   planned point, on NURBS, NURBS surfaces and patches of all five bases);
// - a point of a blend-shape target's grid: the target keeps its points only.
inline constexpr int64_t kSurfaceBytesPerGridPoint = 64;
inline constexpr int64_t kSurfaceBytesPerTargetPoint = 32;

// The least the plan's grids hold at the rates above, saturating.
int64_t SurfaceBytes(const vuvuvu::FbxSurfaceTessellationPlan& plan);

}  // namespace tarvik
