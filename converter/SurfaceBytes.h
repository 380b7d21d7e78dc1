#pragma once
// What the meshes of a scene's NURBS and patches cost. Their grids come from the
// file's tessellation steps, which a few bytes can make as large as the library
// allows (a kilobyte file of one NURBS can ask for 16 million vertices), so the
// conversion prices the plan and spends it from the run's account before any grid
// is made; steps the account allows are tessellated exactly as the file gives them.

#include <cstdint>

namespace vuvuvu {
struct FbxSurfaceTessellationPlan;
}

namespace tarvik {

// What the conversion holds at its peak for each unit of the plan, from the
// vertex grid to the extracted records, with a margin:
// - a grid point (mesh point and normal, its share of the triangles, UVs and corner
//   indices, the shared-vertex table, the model records, and the heap's free room
//   the tessellation leaves behind): the optimised program's peak resident size
//   over an empty run, per planned point, measured 262 to 385 bytes on NURBS, NURBS
//   surfaces and patches of all five bases, as FBX 7 and FBX 6, binary and text,
//   of 100,000 to 1,000,000 points (NURBS surfaces, turned into NURBS first, hold
//   the most; plain NURBS and patches at most 340);
// - a point of a blend-shape target's grid (the target keeps its points only):
//   measured 64 (the line's count) to 94 bytes (resident);
// - a pair of the surface's weight table (16 bytes kept in both directions, in
//   arrays that double);
// - an influence of a resampled cluster (index and weight, in arrays that double,
//   and its share of the extraction's per-point lists).
inline constexpr int64_t kSurfaceBytesPerGridPoint = 448;
inline constexpr int64_t kSurfaceBytesPerTargetPoint = 128;
inline constexpr int64_t kSurfaceBytesPerWeightPair = 64;
inline constexpr int64_t kSurfaceBytesPerInfluence = 32;

// The bytes the plan costs at the rates above, saturating.
int64_t SurfaceBytes(const vuvuvu::FbxSurfaceTessellationPlan& plan);

}  // namespace tarvik
