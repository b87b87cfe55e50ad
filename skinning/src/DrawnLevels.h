// Drawing each node of a shared skinned mesh at a level of detail of its own.
//
// The engine draws every node showing a mesh from the mesh's own buffers,
// and asks a buffer for its indices as it draws it, right after setting the
// node's world transformation. So each buffer is replaced by a LevelledBuffer
// with the same vertices, which answers with the level chosen for the node
// whose transformation the driver holds. The vertices stay where they were:
// with hardware skinning their buffer object is shared by every level, and
// only the indices, which are taken from the program's memory, differ. In
// the engine's pass of blending materials, the triangles come in the file's
// order, the order blending draws them in.
#pragma once

#include <hwskin/LevelOfDetail.h>

#include "LevelsOfDetail.h"
#include "VertexOrder.h"

#include <irrlicht.h>

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

namespace hwskin
{
// The levels of one mesh, buffer by buffer, and those of its nodes, chosen
// at the first draw of a frame, when the camera and the nodes stand where
// they are drawn. Copies of the mesh (a morphing node's own) are drawn at
// the same levels.
class NodeLevels : public virtual irr::IReferenceCounted
{
public:
	// `levels`: each buffer's coarser index lists, finest first;
	// `fullDetail`: each buffer's indices they were made from. The scene
	// manager is not grabbed: its mesh cache holds the mesh.
	NodeLevels(irr::scene::ISceneManager* scene, std::vector<std::vector<DetailLevel>> levels,
		std::vector<std::vector<irr::u16>> fullDetail);

	// Each level's error beyond full detail, finest first.
	const std::vector<irr::f32>& errors() const { return Errors; }

	// Replaces the buffers of the mesh by levelled ones of these levels,
	// when it is the mesh they were made for or a copy of it (the same
	// triangles in every buffer) and not levelled yet. True when its
	// buffers are levelled by these levels now.
	bool level(irr::scene::ISkinnedMesh* mesh);

	// The node is drawn this frame (its animators ran) and chooses with
	// `chooser`, which it keeps; forget it before the chooser goes.
	void animated(const irr::scene::ISceneNode* node, LevelOfDetail* chooser);
	void forget(const irr::scene::ISceneNode* node);

	// The level of the node the driver draws now: 0 outside a scene pass,
	// for a buffer placed by a transformation of its own, and for a node
	// whose animators did not run (or that was moved after them).
	irr::u32 levelDrawn(const irr::core::matrix4& bufferTransformation) const;
	// Whether the engine draws its blending materials now: an animated mesh
	// node draws only the buffers whose material blends in that pass.
	bool blendingPass() const;

private:
	using Placement = std::array<irr::f32, 16>;
	struct PlacementHash
	{
		size_t operator()(const Placement& placement) const;
	};
	static Placement placementOf(const irr::core::matrix4& transformation);

	irr::scene::ISceneManager* Scene;
	const std::vector<std::vector<DetailLevel>> Levels;
	const std::vector<std::vector<irr::u16>> FullDetail;
	std::vector<irr::f32> Errors;
	// The nodes animated since the levels were last chosen.
	mutable std::map<const irr::scene::ISceneNode*, LevelOfDetail*> Animated;
	// The chosen levels by the nodes' world transformations.
	mutable std::unordered_map<Placement, irr::u32, PlacementHash> ByPlacement;
};

// A mesh buffer whose indices are those of the level of the node drawn.
class LevelledBuffer : public OrderedBuffer
{
public:
	// Takes over the source's vertices, indices (and their file order),
	// material, box and transformation; `levels` are its coarser index
	// lists, finest first, which `nodes` holds.
	LevelledBuffer(const irr::scene::SSkinMeshBuffer& source, const std::vector<DetailLevel>& levels, NodeLevels* nodes);
	~LevelledBuffer() override;

	// The drawn level's indices, in the file's order in the blending pass
	// (full detail's as they are for a writer, through the indices that are
	// not const).
	const irr::u16* getIndices() const override;
	irr::u16* getIndices() override { return SSkinMeshBuffer::getIndices(); }
	irr::u32 getIndexCount() const override;

	NodeLevels* nodeLevels() const { return Nodes; }

private:
	const std::vector<irr::u16>* drawnIndices() const;

	const std::vector<DetailLevel>& Levels;
	NodeLevels* Nodes;
};
} // namespace hwskin
