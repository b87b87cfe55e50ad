// The hardware skinning callback: prepares each skinned model of a scene for
// skinning in a vertex program, builds its skinning shader material and
// hands the vertex program the constants of the model drawn on every draw.
#pragma once

#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

struct SkinnedModelSetup;

// The mesh as a skinned mesh, or null when it is of another kind. (The .x
// loader makes a skinned mesh of every model, with no joints for a static one.)
irr::scene::ISkinnedMesh* skinnedMeshOf(irr::scene::IAnimatedMesh* mesh);

class SkinnedModel;

class HWSkinCB : public irr::video::IShaderConstantSetCallBack
{
public:
	// The program's one callback object, made on first use and never released.
	static HWSkinCB* instance();

	// Separate objects are for tests; the program uses instance().
	HWSkinCB();
	~HWSkinCB() override;

	// Prepares the node's skinned mesh and materials for hardware skinning:
	// its model (mesh) once, however many nodes show it, with its own
	// palette, chunks, blend and lighting (the node's). Call it before
	// cloning the node: the clones copy its materials. Nodes that already
	// show the model when it is prepared are given its materials too, with a
	// message. A node whose mesh is not skinned or has no joints, or whose
	// model the vertex program cannot skin, is left to the engine, with a
	// message. An updateInterval of 0 keeps the current palette interval.
	void attachToNode(irr::IrrlichtDevice* device,
		irr::scene::IAnimatedMeshSceneNode* node, irr::u32 updateInterval);

	// Holds every palette to at most `joints` joints (0: as many as the
	// renderer's constants hold), so that a small model is drawn in several
	// chunks. Applies to the models prepared from then on.
	void limitPalette(irr::u32 joints) { PaletteLimit = joints; }

	// Blends the joints as dual quaternions (see DualQuaternion.h) instead of
	// linearly, two rows a joint, for the models prepared from then on; a
	// model whose joints scale or shear anywhere in its animation is still
	// blended linearly, with a message.
	void blendDualQuaternions(bool dualQuaternion) { DualQuaternionAsked = dualQuaternion; }

	// Whether the model of the node attached last is blended as dual
	// quaternions by the vertex program.
	bool blendsDualQuaternions() const;

	// Notes which chunk of a model is drawn next, and its material's colours.
	void OnSetMaterial(const irr::video::SMaterial& material) override;

	// The model drawn is the one the material type was built for: its
	// number is the material's user data.
	void OnSetConstants(irr::video::IMaterialRendererServices* services,
		irr::s32 userData) override;

private:
	SkinnedModel* prepareModel(irr::scene::IAnimatedMeshSceneNode* node, irr::scene::ISkinnedMesh* mesh,
		const std::string& name);
	void giveModelTo(irr::scene::IAnimatedMeshSceneNode* node, const SkinnedModel& model);
	std::vector<irr::scene::IAnimatedMeshSceneNode*> nodesShowing(const irr::scene::IMesh* mesh) const;
	const irr::c8* setDirect3D9Constants(irr::video::IMaterialRendererServices* services, const SkinnedModel& model);
	void handToEngine(SkinnedModel& model, const irr::c8* refused);

	// Not owned: the device belongs to main.
	irr::IrrlichtDevice* Device;
	irr::u32 UpdateInterval;
	irr::u32 PaletteLimit;
	bool DualQuaternionAsked;

	// Every model prepared, numbered as their materials' user data, and the
	// one attached last.
	std::vector<std::unique_ptr<SkinnedModel>> Models;
	const SkinnedModel* LastAttached;
	// The model whose palette Direct3D 9's constant registers hold: all
	// programs share them.
	const SkinnedModel* RegistersHeldBy;

	// The chunk the engine draws next, and its material's colours.
	irr::u32 DrawnChunk;
	irr::video::SColor DrawnEmissive;
	irr::video::SColor DrawnAmbient;
};
