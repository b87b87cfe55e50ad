// One skinned model prepared for the vertex program: its mesh, its program's
// material, its palette chunks and blend, and the pose its palettes were last
// made from. The hardware skinning callback keeps one for every model it
// prepares, so that models of different joints, blends and lighting share a
// scene.
#pragma once

#include "PaletteChunks.h"

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
struct Direct3D9Constant;

// How a model's vertex program is built and fed.
struct SkinnedModelSetup
{
	bool Lighting = false;
	// Lit, the normals are made unit length again, as the engine does for
	// a material that asks (a scaled node's).
	bool NormalizeNormals = false;
	bool DualQuaternions = false;
	// Some vertex's colour is not opaque: the binormal carries its alpha too.
	bool VertexAlpha = false;
	// Direct3D 9 runs the assembly program, which reads registers, not names.
	bool AssemblyProgram = false;
	// OpenGL's program morphs: the most targets that move one buffer (0:
	// the model does not morph in the program).
	irr::u32 Morphs = 0;
	// The engine's material type the program's material builds on: its
	// blending and alpha test (a transparent one draws in the transparent pass).
	irr::video::E_MATERIAL_TYPE BaseMaterial = irr::video::EMT_SOLID;
};

class SkinnedModel
{
public:
	// The mesh packed into `chunks`; `name` names the model in messages.
	SkinnedModel(irr::scene::ISkinnedMesh* mesh, const std::string& name, const SkinnedModelSetup& setup,
		const ChunkedMesh& chunks);
	~SkinnedModel();
	SkinnedModel(const SkinnedModel&) = delete;
	SkinnedModel& operator=(const SkinnedModel&) = delete;

	irr::scene::ISkinnedMesh* mesh() const { return Mesh; }
	const std::string& name() const { return Name; }
	const SkinnedModelSetup& setup() const { return Setup; }
	// The buffer of the mesh as loaded that a buffer was made from.
	irr::u32 sourceBuffer(irr::u32 buffer) const
	{
		return buffer < SourceBuffers.size() ? SourceBuffers[buffer] : buffer;
	}

	// Hands the vertex program `program` (one of the model's) the palette of
	// `chunk` for this draw, at the real time `now` of a frame drawn at
	// device time `frameTime`. In step,
	// every character shows the pose read first in a frame, and the pose is
	// read at most once per `interval`; out of step (different poses within a
	// frame), each pose is read. The chunk's palette is uploaded when the
	// program does not hold it. Returns the name of the constant the program
	// refused, or null.
	const irr::c8* setPalette(irr::video::IMaterialRendererServices* services, irr::s32 program, irr::u32 chunk,
		irr::u32 now, irr::u32 interval, irr::u32 frameTime);

	// The joints of a chunk's palette, by slot: its vertices carry slot + 1.
	const std::vector<irr::u32>& chunkJoints(irr::u32 chunk) const { return ChunkJoints.at(chunk); }

	// Sets a Direct3D 9 constant: by name for the HLSL program, into its
	// registers for the assembly one (0 registers: the constant's own count).
	// False when the program refused the name.
	bool setConstant(irr::video::IMaterialRendererServices* services, const Direct3D9Constant& constant,
		const irr::f32* floats, irr::u32 registers = 0) const;

	// Another model's constants took the registers this model's palette
	// was in (Direct3D 9 has one set for all programs).
	void forgetLoadedPalette() { LoadedChunks.clear(); }

	// Whether the model's nodes were handed back to the engine's skinning.
	bool handedToEngine() const { return HandedToEngine; }
	void handToEngine() { HandedToEngine = true; }

private:
	irr::u32 jointRows() const;
	bool poseChanged() const;
	bool crowdOutOfStep(bool poseChanged, irr::u32 frameTime);
	void readPose();
	const irr::c8* uploadPalette(irr::video::IMaterialRendererServices* services, irr::s32 program, irr::u32 chunk);
	irr::u32 loadedChunk(irr::s32 program) const;

	// Held: a mesh released by its scene while the model is known would let
	// another mesh take its address, and be taken for this model.
	irr::scene::ISkinnedMesh* Mesh;
	std::string Name;
	SkinnedModelSetup Setup;
	bool HandedToEngine;

	// Each chunk's joints by palette slot, and where its palette starts in
	// Palette; the chunk whose palette each of the model's programs holds
	// (none after a new pose is read).
	std::vector<std::vector<irr::u32>> ChunkJoints;
	std::vector<irr::u32> SourceBuffers;
	std::vector<size_t> ChunkStart;
	std::vector<std::pair<irr::s32, irr::u32>> LoadedChunks;
	irr::u32 LastReadTime;

	// The joints' animated matrices as last read, and the chunks' palettes
	// made from them; both keep their storage from one reading to the next.
	std::vector<irr::core::matrix4> UploadedPose;
	std::vector<irr::f32> Palette;
	bool PoseRead;

	// The device time of the frame being drawn, whether a pose was read in
	// it, and whether two poses were drawn in it or in the frame before: the
	// model's crowd is out of step.
	irr::u32 FrameTime;
	bool UploadedThisFrame;
	bool MixedThisFrame;
	bool MixedLastFrame;
};
} // namespace hwskin
