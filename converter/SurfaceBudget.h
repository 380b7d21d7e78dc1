#pragma once
// The memory the meshes of a scene's NURBS and patches may take. Their grids come
// from the file's tessellation steps, which a few bytes can make as large as the
// library allows: a kilobyte file of one NURBS can ask for 16 million vertices.
// Whatever the file, a conversion is to stay within 64 x the input's size plus
// 256 MiB, so before any grid is made the scene's surfaces are planned and the
// conversion refused when they pass their share of that, 192 MiB and 32 bytes
// per input byte, or what the read left of the run's account. The rest is left to the rest of the road: the library and the
// scene read (7 MB for a small file) and the meshes with their extraction (which
// peak near 7 x the size of a file of meshes with compressed arrays).
// Steps within the budget are tessellated exactly as the file gives them.

#include <cstdint>

namespace vuvuvu {
class FbxMemoryAccount;
struct FbxSurfaceTessellationPlan;
}

namespace tarvik {

// What the conversion holds at its peak for each unit of the plan, from the
// vertex grid to the extracted records, with a margin: a grid point (mesh point
// and normal, its share of the triangles, UVs and corner indices, the shared-vertex
// table, the model records: 355 to 380 bytes measured on the optimised program for
// patches and NURBS of 40,000 to 250,000 points); a pair of the surface's weight
// table (16 bytes kept in both directions, in arrays that double); an influence of
// a resampled cluster (index and weight, in arrays that double, and its share of
// the extraction's per-point lists).
inline constexpr int64_t kSurfaceBytesPerGridPoint = 512;
inline constexpr int64_t kSurfaceBytesPerWeightPair = 64;
inline constexpr int64_t kSurfaceBytesPerInfluence = 32;
inline constexpr int64_t kSurfaceFixedBudget = int64_t{192} << 20;
inline constexpr int64_t kSurfaceBudgetPerInputByte = 32;

// The bytes the plan costs at the rates above, saturating.
int64_t SurfaceBytes(const vuvuvu::FbxSurfaceTessellationPlan& plan);
// The fixed part plus 32 bytes per input byte.
int64_t SurfaceBudget(int64_t inputBytes);
bool SurfacesFitInput(const vuvuvu::FbxSurfaceTessellationPlan& plan, int64_t inputBytes);
// SurfacesFitInput, and the plan's bytes spent from what the read left of the run's
// account; false spends nothing.
bool SpendSurfaces(const vuvuvu::FbxSurfaceTessellationPlan& plan, int64_t inputBytes,
                   vuvuvu::FbxMemoryAccount& memory);

}  // namespace tarvik
