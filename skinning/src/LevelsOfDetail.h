// Levels of detail that keep a skin whole: coarser triangle lists over a
// buffer's own vertices, made with meshoptimizer's simplifier so that no two
// vertices that the joints move differently are merged, unless a triangle
// of full detail already joins them. Posed far from the bind pose, a limb
// then bends as at full detail and does not tear away from its neighbour.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// One level of a buffer: its triangles, as indices into the buffer's
// vertices, in the vertex cache's order and in the order of the full
// detail's triangles they come from (for a blending material), and how far
// its surface lies from full detail's at most (in the model's units, in the
// bind pose, as the simplifier measures it).
struct DetailLevel
{
	std::vector<irr::u16> Indices;
	std::vector<irr::u16> FileOrder;
	irr::f32 Error = 0;
};

// The strongest joint of a vertex that no joint pulls.
const irr::u32 NoJoint = ~0u;

// Up to three levels coarser than the given triangles, each with fewer
// triangles than the one before, coarsest last; fewer when the buffer has
// too few triangles to lose. `moves` gives each vertex a class: vertices of
// one class move alike in every pose. The triangles are grouped by the
// classes of their corners, and each group gets its own copy of every vertex
// it uses, so that to the simplifier a vertex that groups share is a seam:
// it moves only along their common border, onto a vertex of that border, on
// both sides alike. So a triangle of a level has the corners of one group
// and joins only classes that a triangle of full detail joins, and the skin
// stays whole. Where three or more vertices of one class stand in one place
// (a pole's ring of copies), the simplifier sees them as one and each corner
// takes back the copy that full detail's triangles join to its neighbours.
// Open borders stay where they are, and texture seams are kept
// (meshoptimizer moves a seam's vertices only along it). `modelSize` scales
// the errors allowed. A level's FileOrder keeps the order of the given
// triangles it comes from. Degenerate triangles are left out; a buffer with an
// index beyond its vertices gets no levels.
std::vector<DetailLevel> simplifyKeepingJoints(const std::vector<irr::core::vector3df>& positions,
	const std::vector<irr::u16>& indices, const std::vector<irr::u32>& moves, irr::f32 modelSize);

// Each vertex's strongest joint, buffer by buffer (NoJoint for a vertex no
// joint pulls; of equally strong joints, the first).
std::vector<std::vector<irr::u32>> strongestJointsOf(irr::scene::ISkinnedMesh* mesh);

// Each vertex's class of movement, buffer by buffer: vertices of the same
// strongest joint, pulled by the same joints with weights that round to the
// same eighths, share one. So triangles grouped by class are grouped by
// strongest joint too, and the blended rings around a bend, which the bind
// pose may show straight, keep their own classes and stay.
std::vector<std::vector<irr::u32>> movementClassesOf(irr::scene::ISkinnedMesh* mesh);

// The levels of every buffer of a skinned mesh (16-bit indices; a buffer of
// 32-bit indices gets none), its size taken from its bounding box, made from
// the file's order of its triangles (an OrderedBuffer's, or the buffer's).
std::vector<std::vector<DetailLevel>> levelsOfDetail(irr::scene::ISkinnedMesh* mesh);
} // namespace hwskin
