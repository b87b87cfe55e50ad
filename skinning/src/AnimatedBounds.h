// Boxes that hold a skinned model in every pose of its animation. The engine
// works out a skinned mesh's box only when it skins the vertices itself:
// skinned in a vertex program, the mesh would keep its bind pose's box, and
// a character leaving it (a jump, a raised arm) would be culled while in sight.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
// Each mesh buffer's box over the whole animation, as the engine's skinning
// moves it: the union of its boxes at every half frame. Records naming a
// buffer or vertex that does not exist are skipped. Leaves the mesh in its
// bind pose with hardware skinning on.
std::vector<irr::core::aabbox3df> animatedBufferBoxes(irr::scene::ISkinnedMesh* mesh);

// The mesh's box at one frame of its animation, as the engine's skinning
// moves it. Leaves the mesh in its bind pose with hardware skinning on.
irr::core::aabbox3df skinnedBoxAt(irr::scene::ISkinnedMesh* mesh, irr::f32 frame);

// Gives every buffer of a mesh skinned in a vertex program the box of the
// buffer it was made from (`sourceBuffers`, see ChunkedMesh) and the mesh
// their union. The engine keeps them as long as it does not skin the mesh.
void keepAnimatedBoxes(irr::scene::ISkinnedMesh* mesh, const std::vector<irr::core::aabbox3df>& boxes,
	const std::vector<irr::u32>& sourceBuffers);
} // namespace hwskin
