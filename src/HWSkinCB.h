// The hardware skinning callback: prepares the crowd's shared skinned mesh for
// skinning in a vertex program, builds the skinning shader material and hands
// the vertex program its constants on every draw.
#pragma once

#include <irrlicht.h>

#include <vector>

struct Direct3D9Constant;

// The mesh as a skinned mesh, or null when it is of another kind. (The .x
// loader makes a skinned mesh of every model, with no joints for a static one.)
irr::scene::ISkinnedMesh* skinnedMeshOf(irr::scene::IAnimatedMesh* mesh);

class HWSkinCB : public irr::video::IShaderConstantSetCallBack
{
public:
	// The program's one callback object, made on first use and never released.
	static HWSkinCB* instance();

	// Separate objects are for tests; the program uses instance().
	HWSkinCB();

	// Prepares the node's skinned mesh and materials for hardware skinning.
	// Call it before cloning the node: the clones copy its materials.
	// An updateInterval of 0 keeps the current palette interval.
	void attachToNode(irr::IrrlichtDevice* device,
		irr::scene::IAnimatedMeshSceneNode* node, irr::u32 updateInterval);

	// Holds every palette to at most `joints` joints (0: as many as the
	// renderer's constants hold), so that a small model is drawn in several
	// chunks. Applies to the next attachToNode.
	void limitPalette(irr::u32 joints) { PaletteLimit = joints; }

	// Blends the joints as dual quaternions (see DualQuaternion.h) instead of
	// linearly, two rows a joint, from the next attachToNode on; a model whose
	// joints scale or shear anywhere in its animation is still blended
	// linearly, with a message.
	void blendDualQuaternions(bool dualQuaternion) { DualQuaternionAsked = dualQuaternion; }

	// Whether the attached model's joints are blended as dual quaternions.
	bool blendsDualQuaternions() const { return DualQuaternions; }

	// Notes which chunk of the mesh is drawn next, and its material's colours.
	void OnSetMaterial(const irr::video::SMaterial& material) override;

	void OnSetConstants(irr::video::IMaterialRendererServices* services,
		irr::s32 userData) override;

private:
	irr::u32 jointRows() const;
	std::vector<irr::u32> packJointIndices(irr::u32 paletteSize);
	void giveChunksTheirMaterials(irr::scene::IAnimatedMeshSceneNode* node,
		const std::vector<irr::u32>& sourceBuffers);
	irr::s32 buildSkinningMaterial(irr::video::IVideoDriver* driver, irr::u32 paletteSize);
	irr::s32 buildProgram(irr::video::IVideoDriver* driver, const irr::c8* file, const irr::c8* entryPoint,
		irr::u32 paletteSize, const irr::c8* otherwise);
	void setDirect3D9Constants(irr::video::IMaterialRendererServices* services);
	void setConstant(irr::video::IMaterialRendererServices* services, const Direct3D9Constant& constant,
		const irr::f32* floats, irr::u32 registers = 0);
	bool poseChanged() const;
	bool crowdOutOfStep(bool poseChanged);
	void readPose();
	void uploadPalette(irr::video::IMaterialRendererServices* services, irr::u32 chunk);

	// Not owned: the device belongs to main, the mesh to the mesh cache.
	irr::IrrlichtDevice* Device;
	irr::scene::ISkinnedMesh* Mesh;
	irr::u32 LastUploadTime;
	irr::u32 UpdateInterval;
	bool LightingEnabled;
	irr::u32 PaletteLimit;
	bool DualQuaternionAsked;
	bool DualQuaternions;
	// Direct3D 9 runs the assembly program, which reads registers, not names.
	bool AssemblyProgram;

	// Each chunk's joints by palette slot, and where its palette starts in
	// Palette.
	std::vector<std::vector<irr::u32>> ChunkJoints;
	std::vector<size_t> ChunkStart;
	// The chunk the engine draws next, and the one whose palette the vertex
	// program holds (none after a new pose is read).
	irr::u32 DrawnChunk;
	irr::u32 LoadedChunk;
	irr::video::SColor DrawnEmissive;
	irr::video::SColor DrawnAmbient;

	// The joints' animated matrices as last read, and the chunks' palettes
	// made from them; both keep their storage from one reading to the next.
	std::vector<irr::core::matrix4> UploadedPose;
	std::vector<irr::f32> Palette;
	bool PoseRead;

	// The device time of the frame being drawn, whether a pose was read in
	// it, and whether two poses were drawn in it or in the frame
	// before: the crowd is out of step.
	irr::u32 FrameTime;
	bool UploadedThisFrame;
	bool MixedThisFrame;
	bool MixedLastFrame;
};
