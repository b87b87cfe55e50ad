// Hardware skinning for the Irrlicht engine: skinned, animated characters
// whose vertices a vertex program moves by their joints' matrices, instead
// of the engine moving them on the CPU.
//
//   hwskin::Skinning* skinning = hwskin::createSkinning(device);
//   hwskin::AttachResult result = skinning->attach(node); // before cloning it
//   ...                                                   // draw as usual
//   skinning->drop();
//
// One Skinning object serves one device, and any number of models in its
// scene, each with its own joints, palette, blend and lighting. The engine
// keeps the object as the skinning materials' callback until the device is
// dropped; it releases the meshes it holds then, or when it is told to
// forget them.
#pragma once

#include <irrlicht.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hwskin
{
class MorphStamps;
class MorphWeights;
class ProgramMorphs;
class SkinnedModel;
struct SkinnedModelSetup;
class SkinnedNodeAnimator;

// How a vertex's joints are blended: linearly, as the engine does, or as
// dual quaternions, which keep twisting limbs round.
enum class Blend { Linear, DualQuaternion };

struct SkinningOptions
{
	// The least real time between two readings of an in-step crowd's pose
	// (milliseconds); 0: every draw reads it.
	irr::u32 UpdateInterval = 17;
	// A model whose joints scale or shear anywhere in its animation, which a
	// dual quaternion cannot hold, is blended linearly.
	Blend Blending = Blend::Linear;
	// The most joints one draw's palette holds (0: as many as the renderer's
	// constants hold); a model with more is drawn in chunks.
	irr::u32 PaletteLimit = 0;
	// Empty: the vertex programs built into the library. Otherwise the folder
	// they are read from, by their file names (HWSkinV.glsl,
	// HWSkinV_lights.glsl, HWSkinMorphs.glsl, HWSkin.hlsl, HWSkin.vsh), for
	// editing them; "." is the working directory.
	irr::io::path ProgramFolder = "";
	// What the library has to say while drawing (a vertex program that
	// refused a constant, whose model goes back to the engine); null: the
	// device's logger, as a warning.
	std::function<void(const std::string& message)> Report = nullptr;
};

// Who draws a node, and why.
enum class AttachStatus
{
	Hardware,            // the vertex program
	NotSkinnedMesh,      // the engine: the node's mesh is not a skinned mesh
	NoJoints,            // the engine: the mesh has no joints
	TriangleNeedsMoreJoints, // the engine: a triangle needs more joints than a palette holds
	ProgramNotBuilt,     // the engine: the vertex program is missing or the driver refused it
	ConstantRefused,     // the engine: the program refused a constant while drawing
	NotAttached,         // the engine: the node was not attached (or its model was forgotten)
	MorphTargets,        // the engine: the node morphs (addMorphs), which the vertex program cannot do here
};

struct AttachResult
{
	AttachStatus Status = AttachStatus::NotAttached;
	// How the vertex program blends the joints (Hardware only).
	Blend Blending = Blend::Linear;
	// The model was prepared by this attach, not by an earlier one.
	bool Prepared = false;
	// The mesh's joints, and the most one draw's palette holds.
	irr::u32 Joints = 0;
	irr::u32 PaletteSize = 0;
	// Other nodes that showed the model before it was attached (clones,
	// mostly), given its materials too.
	irr::u32 EarlierNodes = 0;
	// What happened, a sentence each, in order: why not hardware, or what
	// was done instead of what was asked (a blend or a program that fell
	// back). Empty when all went as asked.
	std::vector<std::string> Notes;

	bool hardware() const { return Status == AttachStatus::Hardware; }
};

class Skinning : public irr::video::IShaderConstantSetCallBack
{
public:
	// For the device's scene; createSkinning makes one. The device is not
	// grabbed: the object is used while the device lives.
	Skinning(irr::IrrlichtDevice* device, const SkinningOptions& options = SkinningOptions());
	~Skinning() override;

	// Prepares the node's model (its skinned mesh) for the vertex program,
	// once however many nodes show it, and gives the node the model's
	// skinning materials. The node's shadow volume and triangle selector
	// follow its pose: its frame of the model's animation, or, where
	// something poses its bones (setJointMode(EJUOR_CONTROL), the root bone
	// set EBAM_UNANIMATED, as the clip player does), its bones. Call it
	// before cloning the node: the clones copy its materials. The node's lighting and material type at this moment
	// choose the program. A node the vertex program cannot draw is left to
	// the engine, and the result says why; so is every node while the object
	// serves no device (an HWSkinCB before its first attachToNode), and a
	// node of another device's scene. Attached again, a node keeps what it
	// has; a model forgotten before is prepared again, with the programs of
	// a forgotten model of the same palette and setup where there is one.
	AttachResult attach(irr::scene::IAnimatedMeshSceneNode* node);

	// Who draws the node now: the result of its model's attach, or why the
	// engine does (a program that refused a constant while drawing).
	AttachResult status(irr::scene::IAnimatedMeshSceneNode* node) const;

	// A triangle selector of the node for the collision manager and the
	// collision-response animator, in place of the scene manager's
	// createTriangleSelector(node): for a node the vertex program draws, its
	// triangles as drawn, posed when they are asked for; for any other node,
	// the engine's own. The caller drops it; null for a null node.
	irr::scene::ITriangleSelector* createTriangleSelector(irr::scene::IAnimatedMeshSceneNode* node);

	// Gives the model's nodes back to the engine (its materials and CPU
	// skinning, the vertices' own colours) and releases the mesh, and the
	// driver's copies of its buffers. Nodes hold nothing of the library's; a
	// node away from the scene meanwhile gets the engine's materials when it
	// is next animated. False when the mesh was not attached.
	bool forget(irr::scene::IAnimatedMesh* mesh);

	const SkinningOptions& options() const { return Options; }

	// Called by the engine: which chunk of a model is drawn next, and its
	// material's colours.
	void OnSetMaterial(const irr::video::SMaterial& material) override;

	// Called by the engine for every draw with a skinning material: the
	// model drawn is the one the material type was built for (its number is
	// the material's user data).
	void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32 userData) override;

protected:
	// Forgets every model without touching their scene, which may be gone
	// with its device, and serves `device` from then on.
	void moveTo(irr::IrrlichtDevice* device);

	SkinningOptions Options;

private:
	struct Model;
	friend class SkinnedNodeAnimator;

	SkinnedModel* prepareModel(irr::scene::IAnimatedMeshSceneNode* node, irr::scene::ISkinnedMesh* mesh,
		const std::string& name, const MorphWeights* morphs, AttachResult& result);
	void giveModelTo(irr::scene::IAnimatedMeshSceneNode* node, Model& model);
	// Gives each material of a node of the model the program that draws it as
	// its lighting and material type ask, after the attach too.
	void followMaterials(irr::scene::IAnimatedMeshSceneNode* node);
	void followMaterials(irr::scene::IAnimatedMeshSceneNode* node, Model& model);
	irr::s32 programFor(Model& model, bool lighting, irr::video::E_MATERIAL_TYPE base, bool morphing = true);
	irr::s32 findOrBuildProgram(Model& model, SkinnedModelSetup setup, std::vector<std::string>& notes);
	// The model of a node the vertex program draws, or null.
	const SkinnedModel* hardwareModelOf(irr::scene::IAnimatedMeshSceneNode* node) const;
	// Whether the vertex program draws and morphs the node.
	bool morphsInProgram(irr::scene::IAnimatedMeshSceneNode* node) const;
	// Gives material `material` of a node the program morphs the program
	// that reads the targets' moves only while `weights` give weight to one
	// that moves its buffer: a draw that morphs nothing costs what a model
	// without targets does. Returns whether the draw morphs.
	bool followMorphs(irr::scene::IAnimatedMeshSceneNode* node, irr::u32 material, const MorphWeights* weights);
	void morphsOnCpu(const std::string& name, const std::string& why, AttachResult& result) const;
	const irr::c8* setMorphs(irr::video::IMaterialRendererServices* services, const ProgramMorphs& morphs);
	std::vector<irr::scene::IAnimatedMeshSceneNode*> animatedNodes() const;
	std::vector<irr::scene::IAnimatedMeshSceneNode*> nodesShowing(const irr::scene::IMesh* mesh) const;
	const irr::c8* setDirect3D9Constants(irr::video::IMaterialRendererServices* services, const SkinnedModel& model,
		bool lighting);
	void handToEngine(Model& model, AttachStatus status);
	void giveEngineMaterials(irr::scene::IAnimatedMeshSceneNode* node, const Model& model);
	Model* modelOf(const irr::scene::IMesh* mesh) const;
	void report(const std::string& message) const;

	irr::IrrlichtDevice* Device;

	// Every model prepared, numbered as their materials' user data; a
	// forgotten model's programs and number go to the next model they fit.
	std::vector<std::unique_ptr<Model>> Models;
	// The model whose palette Direct3D 9's constant registers hold: all
	// programs share them. A reset of the device (a resized window, a lost
	// device) empties them, and happens only between frames: what they hold
	// is forgotten as every frame starts (forgetRegisters).
	const SkinnedModel* RegistersHeldBy;
	void forgetRegisters()
	{
		RegistersHeldBy = 0;
		BoundMorphs = 0;
	}

	// Whose weights each draw of a node the program morphs takes; the
	// texture of moves bound for this frame; room for a draw's targets.
	std::unique_ptr<MorphStamps> Stamps;
	const ProgramMorphs* BoundMorphs;
	std::vector<irr::f32> ActiveMorphs;
	// By program that morphs: the count and blocks it holds (empty before
	// its first draw).
	std::map<irr::s32, std::vector<irr::f32>> MorphsInProgram;

	// The chunk the engine draws next (for a model the program morphs, the
	// draw's stamp), its program, and its material's colours.
	irr::u32 DrawnChunk;
	irr::s32 DrawnProgram;
	irr::video::SColor DrawnEmissive;
	irr::video::SColor DrawnAmbient;
};

// A Skinning object for the device's scene; the caller drops it.
Skinning* createSkinning(irr::IrrlichtDevice* device, const SkinningOptions& options = SkinningOptions());

// The mesh as a skinned mesh, or null when it is null or of another kind.
irr::scene::ISkinnedMesh* skinnedMeshOf(irr::scene::IAnimatedMesh* mesh);
} // namespace hwskin
