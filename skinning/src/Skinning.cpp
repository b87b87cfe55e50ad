#include <hwskin/Skinning.h>
#include <hwskin/Morphing.h>

#include "AnimatedBounds.h"
#include "Direct3D9Constants.h"
#include "DualQuaternion.h"
#include "JointPalette.h"
#include "MorphStamps.h"
#include "PaletteChunks.h"
#include "ProgramMorphs.h"
#include "SkinnedModel.h"
#include "SkinnedNodeAnimator.h"
#include "SkinnedTriangleSelector.h"
#include "SkinningProgram.h"
#include "VertexOrder.h"

#include <algorithm>
#include <cstring>

using namespace irr;

namespace hwskin
{
namespace
{
// The model's file as the mesh cache knows it, for messages.
std::string modelName(scene::ISceneManager* smgr, const scene::IMesh* mesh)
{
	const io::SNamedPath& path = smgr->getMeshCache()->getMeshName(mesh);
	return path.getPath().empty() ? std::string("(unnamed)") : std::string(path.getPath().c_str());
}

// Whether the node's scene lets blending materials write depth; looked up
// only for a material that blends, as every node's materials are followed
// every frame.
bool depthWritesOnBlending(scene::ISceneNode* node)
{
	return node->getSceneManager()->getParameters()->getAttributeAsBool(scene::ALLOW_ZWRITE_ON_TRANSPARENT);
}

// Whether a shader material on this base blends: the engine turns blending
// off again after the base turned it on, unless the material asks for a
// blend operation.
bool blendsOn(video::IVideoDriver* driver, video::E_MATERIAL_TYPE base)
{
	video::IMaterialRenderer* renderer = driver->getMaterialRenderer(base);
	return renderer && renderer->isTransparent();
}

} // namespace

scene::ISkinnedMesh* skinnedMeshOf(scene::IAnimatedMesh* mesh)
{
	return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : 0;
}

// A model prepared for the vertex program, and its programs: one for each
// lighting and base material its nodes' materials ask for. A forgotten model
// has no Skinned: its programs wait for the next model of the same palette
// and setup (the engine keeps every program it built until the device goes).
struct Skinning::Model
{
	struct Program
	{
		bool Lighting;
		video::E_MATERIAL_TYPE Base;
		s32 Type;
		bool Blends; // see blendsOn
		bool Morphs; // it reads the targets' moves
	};

	std::unique_ptr<SkinnedModel> Skinned;
	// Its targets' moves, where the program morphs it.
	std::unique_ptr<ProgramMorphs> Morphs;
	AttachResult Result;
	s32 Number; // its materials' user data
	u32 ProgramPalette; // the joints its programs' palettes hold
	SkinnedModelSetup ProgramSetup; // what its programs share (not their lighting and base)
	std::vector<Program> Programs;

	// Whether its programs can draw a model of this palette and setup.
	bool programsFit(u32 palette, const SkinnedModelSetup& setup) const
	{
		return palette == ProgramPalette && setup.NormalizeNormals == ProgramSetup.NormalizeNormals
			&& setup.DualQuaternions == ProgramSetup.DualQuaternions && setup.VertexAlpha == ProgramSetup.VertexAlpha
			&& setup.Morphs == ProgramSetup.Morphs;
	}

	const Program* programOf(s32 type) const
	{
		for (const Program& program : Programs)
			if (program.Type == type)
				return &program;
		return 0;
	}

	// The node's materials stand for the mesh's buffers as they are now, all
	// drawn by the model's programs.
	bool drawnBy(scene::IAnimatedMeshSceneNode* node) const
	{
		if (node->getMaterialCount() != Skinned->mesh()->getMeshBufferCount())
			return false;
		for (u32 i = 0; i < node->getMaterialCount(); ++i)
			if (!programOf(node->getMaterial(i).MaterialType))
				return false;
		return true;
	}
};

Skinning::Skinning(IrrlichtDevice* device, const SkinningOptions& options)
	: Options(options), Device(device), RegistersHeldBy(0), Stamps(new MorphStamps), BoundMorphs(0), DrawnChunk(0),
	  DrawnProgram(-1)
{
}

Skinning::~Skinning() = default;

Skinning* createSkinning(IrrlichtDevice* device, const SkinningOptions& options)
{
	return new Skinning(device, options);
}

void Skinning::moveTo(IrrlichtDevice* device)
{
	Models.clear();
	MorphsInProgram.clear();
	forgetRegisters();
	Device = device;
}

Skinning::Model* Skinning::modelOf(const scene::IMesh* mesh) const
{
	for (const std::unique_ptr<Model>& model : Models)
		if (model->Skinned && model->Skinned->mesh() == mesh)
			return model.get();
	return 0;
}

AttachResult Skinning::attach(scene::IAnimatedMeshSceneNode* node)
{
	AttachResult result;
	if (!node || !Device)
	{
		result.Notes.push_back(node ? "The skinning object serves no device: the engine draws the node without the "
			"vertex program." : "No node to attach.");
		return result;
	}
	// Another device's driver has none of this one's programs.
	scene::ISceneManager* scene = node->getSceneManager();
	if (scene != Device->getSceneManager() && (!scene || scene->getVideoDriver() != Device->getVideoDriver()))
	{
		result.Notes.push_back("The node belongs to another device's scene: the engine draws it without the "
			"vertex program.");
		return result;
	}
	// A node that morphs on the CPU shows a copy of its model's mesh; the
	// program draws the model's own.
	scene::IAnimatedMesh* morphed = morphedModelOf(node);
	const MorphWeights* morphs = morphsOf(node);
	const std::string name = modelName(Device->getSceneManager(), morphed ? morphed : node->getMesh());
	scene::ISkinnedMesh* mesh = skinnedMeshOf(morphed ? morphed : node->getMesh());
	if (!mesh || mesh->getJointCount() == 0)
	{
		result.Status = mesh ? AttachStatus::NoJoints : AttachStatus::NotSkinnedMesh;
		result.Notes.push_back("The model \"" + name + "\" " + (mesh ? "has no joints" : "is not a skinned mesh")
			+ ": the engine draws it without the vertex program.");
		return result;
	}
	Model* known = modelOf(mesh);
	if (known)
	{
		if (!known->Result.hardware())
			return known->Result;
		if (morphs && !known->Morphs)
		{
			morphsOnCpu(name, "its mesh was prepared for a node that did not morph", result);
			return result;
		}
		result = known->Result;
		result.Prepared = false;
		result.Notes.clear();
	}
	else if (!prepareModel(node, mesh, name, morphs, result))
		return result;
	Model& model = *modelOf(mesh);
	// A node morphing the model shows its mesh from now on; when the model
	// was prepared just now, every such node does, as its mesh no longer
	// suits a copy.
	if (morphs && result.Prepared)
	{
		for (scene::IAnimatedMeshSceneNode* other : animatedNodes())
			if (morphedModelOf(other) == mesh)
				morphInVertexProgram(other, true);
	}
	else if (morphs)
		morphInVertexProgram(node, true);

	// Nodes that showed the model before it was prepared (clones, mostly)
	// would draw its packed buffers with the engine's materials.
	result.EarlierNodes = 0;
	for (scene::IAnimatedMeshSceneNode* other : nodesShowing(mesh))
		if (other != node && !model.drawnBy(other))
		{
			giveModelTo(other, model);
			++result.EarlierNodes;
		}
	giveModelTo(node, model);
	const u32 earlier = result.EarlierNodes;
	if (earlier > 0)
		result.Notes.push_back(std::to_string(earlier) + " other node" + (earlier == 1 ? "" : "s")
			+ " showed the model \"" + name + "\" before it was attached: " + (earlier == 1 ? "it is" : "they are")
			+ " drawn by its vertex program too. Attach a node before cloning it.");
	return result;
}

bool Skinning::followMorphs(scene::IAnimatedMeshSceneNode* node, u32 material, const MorphWeights* weights)
{
	Model& model = *modelOf(node->getMesh());
	video::SMaterial& drawn = node->getMaterial(material);
	const Model::Program* drawing = model.programOf(drawn.MaterialType);
	// None once a program refused to be built handed the model to the engine.
	if (!drawing)
		return false;
	const bool morphing = weights && model.Morphs->movesBuffer(weights->current(), material);
	if (drawing->Morphs == morphing)
		return morphing;
	const s32 type = programFor(model, drawing->Lighting, drawing->Base, morphing);
	if (type < 0)
		return false;
	drawn.MaterialType = video::E_MATERIAL_TYPE(type);
	return morphing;
}

void Skinning::morphsOnCpu(const std::string& name, const std::string& why, AttachResult& result) const
{
	result.Status = AttachStatus::MorphTargets;
	result.Notes.push_back("The model \"" + name + "\" morphs, which the vertex program cannot do here (" + why
		+ "): the engine skins it, morphed on the CPU.");
}

AttachResult Skinning::status(scene::IAnimatedMeshSceneNode* node) const
{
	if (morphsOf(node) && !morphsInProgram(node))
	{
		AttachResult result;
		result.Status = AttachStatus::MorphTargets;
		return result;
	}
	const Model* model = node ? modelOf(node->getMesh()) : 0;
	if (!model || (model->Result.hardware() && !model->drawnBy(node)))
		return AttachResult();
	AttachResult result = model->Result;
	result.Prepared = false;
	result.EarlierNodes = 0;
	return result;
}

scene::ITriangleSelector* Skinning::createTriangleSelector(scene::IAnimatedMeshSceneNode* node)
{
	if (!node)
		return 0;
	if (const SkinnedModel* model = hardwareModelOf(node))
		return new SkinnedTriangleSelector(node, *model);
	// The node's own scene: an object that has attached nothing may have no device.
	return node->getSceneManager()->createTriangleSelector(node);
}

const SkinnedModel* Skinning::hardwareModelOf(scene::IAnimatedMeshSceneNode* node) const
{
	const Model* model = modelOf(node->getMesh());
	return model && model->Result.hardware() && model->drawnBy(node) ? model->Skinned.get() : 0;
}

bool Skinning::morphsInProgram(scene::IAnimatedMeshSceneNode* node) const
{
	const Model* model = node ? modelOf(node->getMesh()) : 0;
	return model && model->Morphs && model->Result.hardware() && model->drawnBy(node);
}

bool Skinning::forget(scene::IAnimatedMesh* mesh)
{
	Model* model = mesh ? modelOf(mesh) : 0;
	if (!model)
		return false;
	if (model->Result.hardware())
		handToEngine(*model, AttachStatus::NotAttached);
	if (RegistersHeldBy == model->Skinned.get())
		RegistersHeldBy = 0;
	// The driver holds the buffers it made of the mesh, and with them the
	// mesh's memory, until 20,000 frames after their last draw; one still
	// drawn gets them again.
	for (u32 b = 0; b < model->Skinned->mesh()->getMeshBufferCount(); ++b)
		Device->getVideoDriver()->removeHardwareBuffer(model->Skinned->mesh()->getMeshBuffer(b));
	model->Skinned.reset();
	model->Morphs.reset();
	BoundMorphs = 0;
	model->Result = AttachResult();
	return true;
}

// Builds the model's program before touching the mesh: when it cannot be
// built, the engine keeps skinning an unchanged mesh.
SkinnedModel* Skinning::prepareModel(scene::IAnimatedMeshSceneNode* node, scene::ISkinnedMesh* mesh,
	const std::string& name, const MorphWeights* morphs, AttachResult& result)
{
	SkinnedModelSetup setup;
	setup.Lighting = node->getMaterial(0).Lighting;
	setup.NormalizeNormals = node->getMaterial(0).NormalizeNormals;
	setup.BaseMaterial = node->getMaterial(0).MaterialType;
	setup.VertexAlpha = hasVertexAlpha(mesh);
	const bool dualQuaternionAsked = Options.Blending == Blend::DualQuaternion;
	setup.DualQuaternions = dualQuaternionAsked && jointsStayRigid(mesh);
	if (dualQuaternionAsked && !setup.DualQuaternions)
		result.Notes.push_back("Some joints of the model \"" + name + "\" scale or shear, which a dual quaternion "
			"cannot hold: hardware skinning blends this model linearly.");
	video::IVideoDriver* driver = Device->getVideoDriver();
	// A model that morphs is drawn in one chunk, whose vertices keep their
	// numbers, beside its targets' weights.
	std::unique_ptr<ProgramMorphs> programMorphs;
	if (morphs)
	{
		std::string why = "Direct3D 9's vertex program reads no texture";
		if (driver->getDriverType() == video::EDT_OPENGL)
			programMorphs = ProgramMorphs::build(morphs->parts(), mesh, why);
		if (!programMorphs)
		{
			morphsOnCpu(name, why, result);
			return 0;
		}
		setup.Morphs = core::max_(programMorphs->mostPerBuffer(), 1u);
	}
	u32 joints = paletteSize(driver, setup.DualQuaternions ? DualQuaternionJointRows : AffineJointRows,
		setup.Morphs);
	if (Options.PaletteLimit != 0)
		joints = core::min_(joints, Options.PaletteLimit);
	if (morphs && joints < mesh->getJointCount())
	{
		morphsOnCpu(name, "it has more joints than one draw holds beside its targets", result);
		return 0;
	}
	result.Joints = mesh->getJointCount();
	result.PaletteSize = joints;
	const u32 needed = core::max_(mostJointsOfATriangle(mesh), 1u);
	if (joints < needed)
	{
		result.Status = AttachStatus::TriangleNeedsMoreJoints;
		result.Notes.push_back("A triangle of the model \"" + name + "\" needs " + std::to_string(needed)
			+ " joints, more than the " + std::to_string(joints) + " one draw holds, even in chunks: the engine "
			"skins it.");
		return 0;
	}

	// The palette is no larger than the model needs: a software renderer
	// copies the whole uniform array for every draw that changes it.
	const u32 programPalette = core::min_(joints, mesh->getJointCount());
	Model* model = 0;
	for (const std::unique_ptr<Model>& known : Models)
		if (!known->Skinned && known->programsFit(programPalette, setup))
			model = known.get();
	if (!model)
	{
		Models.emplace_back(new Model{ nullptr, nullptr, AttachResult(), s32(Models.size()), programPalette, setup, {} });
		model = Models.back().get();
	}
	if (findOrBuildProgram(*model, setup, result.Notes) < 0)
	{
		result.Status = AttachStatus::ProgramNotBuilt;
		return 0;
	}
	setup.AssemblyProgram = model->ProgramSetup.AssemblyProgram;

	mesh->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
	const std::vector<core::aabbox3df> boxes = animatedBufferBoxes(mesh);
	const ChunkedMesh chunked = packIntoChunks(mesh, joints, setup.VertexAlpha);
	// The vertex program runs once a vertex only while the renderer still
	// holds its result: chunking made the buffers, now their triangles are
	// ordered (followMaterials gives a blending buffer the file's back).
	orderForVertexCache(mesh, driver);
	mesh->setHardwareSkinning(true);
	keepAnimatedBoxes(mesh, boxes, chunked.SourceBuffers);
	result.Status = AttachStatus::Hardware;
	result.Blending = setup.DualQuaternions ? Blend::DualQuaternion : Blend::Linear;
	result.Prepared = true;
	model->Skinned = std::make_unique<SkinnedModel>(mesh, name, setup, chunked);
	model->Morphs = std::move(programMorphs);
	model->Result = result;
	model->Result.Notes.clear();
	return model->Skinned.get();
}

// The node's material array is made from the mesh buffers when its mesh is
// set: set anew, it has a material for every chunk's buffer, which takes the
// node's material of the buffer it was made from (the mesh buffers' own
// materials carry the chunks' numbers).
void Skinning::giveModelTo(scene::IAnimatedMeshSceneNode* node, Model& prepared)
{
	const SkinnedModel& model = *prepared.Skinned;
	if (node->getMaterialCount() != model.mesh()->getMeshBufferCount())
	{
		core::array<video::SMaterial> before;
		for (u32 i = 0; i < node->getMaterialCount(); ++i)
			before.push_back(node->getMaterial(i));
		const f32 speed = node->getAnimationSpeed(), frame = node->getFrameNr();
		const s32 start = node->getStartFrame(), end = node->getEndFrame();
		node->setMesh(model.mesh());
		node->setAnimationSpeed(speed);
		node->setFrameLoop(start, end);
		node->setCurrentFrame(frame);
		for (u32 i = 0; i < node->getMaterialCount(); ++i)
		{
			video::SMaterial& material = node->getMaterial(i);
			const u32 source = model.sourceBuffer(i);
			if (source < before.size())
				material = before[source];
			material.MaterialTypeParam2 = model.mesh()->getMeshBuffer(i)->getMaterial().MaterialTypeParam2;
		}
	}
	if (!SkinnedNodeAnimator::of(node))
	{
		SkinnedNodeAnimator* animator = new SkinnedNodeAnimator(this);
		node->addAnimator(animator);
		animator->drop();
	}
	followMaterials(node, prepared);
}

void Skinning::followMaterials(scene::IAnimatedMeshSceneNode* node, Model& model)
{
	SkinnedNodeAnimator* animator = SkinnedNodeAnimator::of(node);
	for (u32 i = 0; i < node->getMaterialCount() && model.Result.hardware(); ++i)
	{
		video::SMaterial& material = node->getMaterial(i);
		const Model::Program* drawing = model.programOf(material.MaterialType);
		if (!drawing || drawing->Lighting != material.Lighting)
		{
			const video::E_MATERIAL_TYPE base = drawing ? drawing->Base : material.MaterialType;
			const s32 type = programFor(model, material.Lighting, base, !drawing || drawing->Morphs);
			if (type < 0)
				return;
			material.MaterialType = video::E_MATERIAL_TYPE(type);
			drawing = model.programOf(type);
		}
		if (animator)
			animator->followDepthWrite(material, i, drawing->Blends && !depthWritesOnBlending(node));
		if (!drawing->Blends)
			continue;
		if (material.BlendOperation == video::EBO_NONE)
			material.BlendOperation = video::EBO_ADD;
		// Blending draws the triangles in the order they come.
		if (OrderedBuffer* buffer = dynamic_cast<OrderedBuffer*>(model.Skinned->mesh()->getMeshBuffers()[i]))
			buffer->keepFileOrder();
	}
}

void Skinning::followMaterials(scene::IAnimatedMeshSceneNode* node)
{
	Model* model = modelOf(node->getMesh());
	if (model && model->Result.hardware() && node->getMaterialCount() == model->Skinned->mesh()->getMeshBufferCount())
		followMaterials(node, *model);
	else if (!model && node->getMaterialCount() > 0)
		// A node away from the scene when its model was forgotten kept the
		// model's programs, which another model may draw with by now.
		for (const std::unique_ptr<Model>& programs : Models)
			if (programs->programOf(node->getMaterial(0).MaterialType))
				giveEngineMaterials(node, *programs);
}

// The model's program for a lighting and base material, built the first
// time it is asked for. A program the driver refuses hands the model back to
// the engine, with a report: its nodes cannot all be drawn by the vertex
// program.
s32 Skinning::programFor(Model& model, bool lighting, video::E_MATERIAL_TYPE base, bool morphing)
{
	SkinnedModelSetup setup = model.ProgramSetup;
	setup.Lighting = lighting;
	setup.BaseMaterial = base;
	if (!morphing)
		setup.Morphs = 0;
	std::vector<std::string> notes;
	const s32 type = findOrBuildProgram(model, setup, notes);
	if (type < 0)
	{
		for (const std::string& note : notes)
			report(note);
		handToEngine(model, AttachStatus::ProgramNotBuilt);
	}
	return type;
}

// The model's programs share their user data, the model's number, and their
// kind of program: a model's first program decides whether they are all
// assembly programs.
s32 Skinning::findOrBuildProgram(Model& model, SkinnedModelSetup setup, std::vector<std::string>& notes)
{
	for (const Model::Program& program : model.Programs)
		if (program.Lighting == setup.Lighting && program.Base == setup.BaseMaterial
			&& program.Morphs == (setup.Morphs > 0))
			return program.Type;
	const s32 type = buildSkinningMaterial(Device, Options.ProgramFolder, model.ProgramPalette, setup, this,
		model.Number, notes);
	if (type < 0)
		return -1;
	if (model.Programs.empty())
		model.ProgramSetup.AssemblyProgram = setup.AssemblyProgram;
	else if (setup.AssemblyProgram != model.ProgramSetup.AssemblyProgram)
		return -1;
	model.Programs.push_back({ setup.Lighting, setup.BaseMaterial, type,
		blendsOn(Device->getVideoDriver(), setup.BaseMaterial), setup.Morphs > 0 });
	return type;
}

std::vector<scene::IAnimatedMeshSceneNode*> Skinning::nodesShowing(const scene::IMesh* mesh) const
{
	std::vector<scene::IAnimatedMeshSceneNode*> showing = animatedNodes();
	showing.erase(std::remove_if(showing.begin(), showing.end(),
		[mesh](scene::IAnimatedMeshSceneNode* node) { return node->getMesh() != mesh; }), showing.end());
	return showing;
}

std::vector<scene::IAnimatedMeshSceneNode*> Skinning::animatedNodes() const
{
	core::array<scene::ISceneNode*> nodes;
	Device->getSceneManager()->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, nodes);
	std::vector<scene::IAnimatedMeshSceneNode*> animated;
	for (u32 i = 0; i < nodes.size(); ++i)
		animated.push_back(static_cast<scene::IAnimatedMeshSceneNode*>(nodes[i]));
	return animated;
}

void Skinning::OnSetMaterial(const video::SMaterial& material)
{
	DrawnChunk = chunkOf(material);
	DrawnProgram = material.MaterialType;
	DrawnEmissive = material.EmissiveColor;
	DrawnAmbient = material.AmbientColor;
}

void Skinning::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
	if (userData < 0 || size_t(userData) >= Models.size() || !Models[userData]->Skinned
		|| !Models[userData]->Result.hardware())
		return;
	SkinnedModel& model = *Models[userData]->Skinned;
	// The program drawn decides which constants it has.
	const Model::Program* program = Models[userData]->programOf(DrawnProgram);
	const c8* refused = 0;
	// Direct3D 9's programs share one set of constant registers; OpenGL's
	// each hold their own palette.
	const bool sharedRegisters = services->getVideoDriver()->getDriverType() == video::EDT_DIRECT3D9;
	if (sharedRegisters)
	{
		if (RegistersHeldBy != &model)
			model.forgetLoadedPalette();
		RegistersHeldBy = &model;
		refused = setDirect3D9Constants(services, model, program ? program->Lighting : model.setup().Lighting);
	}
	if (!refused && program && program->Morphs)
		refused = setMorphs(services, *Models[userData]->Morphs);
	if (!refused)
		refused = model.setPalette(services, sharedRegisters ? 0 : DrawnProgram,
			Models[userData]->Morphs ? 0 : DrawnChunk, Device->getTimer()->getRealTime(), Options.UpdateInterval,
			Device->getTimer()->getTime());
	if (refused)
	{
		report("The vertex program of the model \"" + model.name() + "\" refused its constant \"" + refused
			+ "\": the engine skins the model instead.");
		handToEngine(*Models[userData], AttachStatus::ConstantRefused);
	}
}

// The texture of the model's moves, and the targets the drawn character
// gives weight to in the drawn buffer (none for a stamp not known). Returns
// the name of a constant the program refused, or null.
const c8* Skinning::setMorphs(video::IMaterialRendererServices* services, const ProgramMorphs& morphs)
{
	if (BoundMorphs != &morphs)
	{
		morphs.bind();
		BoundMorphs = &morphs;
	}
	if (const MorphStamps::Draw* draw = Stamps->drawOf(DrawnChunk))
		morphs.activeBlocks(draw->Weights->current(), draw->Buffer, ActiveMorphs);
	else
		ActiveMorphs.clear();
	// A program keeps its constants from one draw to the next: a crowd whose
	// weights are mostly alike sets few.
	std::vector<f32>* uploaded = &MorphsInProgram[DrawnProgram];
	const bool firstDraw = uploaded->empty();
	if (!firstDraw && uploaded->size() - 1 == ActiveMorphs.size()
		&& std::equal(ActiveMorphs.begin(), ActiveMorphs.end(), uploaded->begin() + 1))
		return 0;
	const s32 unit = s32(ProgramMorphs::TextureUnit), count = s32(ActiveMorphs.size() / 2);
	if (firstDraw && !services->setVertexShaderConstant("MorphMoves", &unit, 1))
		return "MorphMoves";
	if (!services->setVertexShaderConstant("MorphCount", &count, 1))
		return "MorphCount";
	// Mesa finds an array only by its first element's name.
	if (count > 0 && !services->setVertexShaderConstant("Morph[0]", ActiveMorphs.data(), 2 * count)
		&& !services->setVertexShaderConstant("Morph", ActiveMorphs.data(), 2 * count))
		return "Morph";
	uploaded->assign(1, f32(count));
	uploaded->insert(uploaded->end(), ActiveMorphs.begin(), ActiveMorphs.end());
	return 0;
}

// The transforms and, with lighting, the state the fixed-function pipeline
// would light the vertex with; the OpenGL programs read it from the driver.
// Returns the name of a constant the program refused, or null.
const c8* Skinning::setDirect3D9Constants(video::IMaterialRendererServices* services, const SkinnedModel& model,
	bool lighting)
{
	video::IVideoDriver* driver = services->getVideoDriver();
	core::matrix4 worldViewProj = driver->getTransform(video::ETS_PROJECTION);
	worldViewProj *= driver->getTransform(video::ETS_VIEW);
	worldViewProj *= driver->getTransform(video::ETS_WORLD);
	if (!model.setConstant(services, WorldViewProjConstant, worldViewProj.pointer()))
		return WorldViewProjConstant.Name;
	if (!lighting)
		return 0;

	// Entries beyond the driver's lights stay black, and out of range.
	f32 positions[4 * Direct3D9Lights] = {};
	f32 colours[4 * Direct3D9Lights] = {};
	f32 attenuations[4 * Direct3D9Lights] = {};
	f32 ambients[4 * Direct3D9Lights] = {};
	const u32 count = core::min_(driver->getDynamicLightCount(), Direct3D9Lights);
	const video::SColorf materialAmbient(DrawnAmbient);
	for (u32 e = 0; e < Direct3D9Lights; ++e)
	{
		f32* fade = &attenuations[4 * e];
		if (e >= count)
		{
			fade[0] = 1.f;
			fade[3] = -1.f;
			continue;
		}
		const video::SLight& light = driver->getDynamicLight(e);
		memcpy(&positions[4 * e], &light.Position.X, 3 * sizeof(f32));
		memcpy(&colours[4 * e], &light.DiffuseColor.r, 4 * sizeof(f32));
		// The engine gives Direct3D 9 the light's radius as its range.
		const f32 fading[4] = { light.Attenuation.X, light.Attenuation.Y, light.Attenuation.Z, light.Radius };
		memcpy(fade, fading, sizeof(fading));
		const f32 ambient[4] = { light.AmbientColor.r * materialAmbient.r, light.AmbientColor.g * materialAmbient.g,
			light.AmbientColor.b * materialAmbient.b, light.AmbientColor.a * materialAmbient.a };
		memcpy(&ambients[4 * e], ambient, sizeof(ambient));
	}
	const video::SColorf emissive(DrawnEmissive);
	const video::SColorf& scene = Device->getSceneManager()->getAmbientLight();
	const f32 sceneColour[4] = { emissive.r + materialAmbient.r * scene.r, emissive.g + materialAmbient.g * scene.g,
		emissive.b + materialAmbient.b * scene.b, 1.f };
	const std::pair<const Direct3D9Constant*, const f32*> constants[] = {
		{ &WorldConstant, driver->getTransform(video::ETS_WORLD).pointer() }, { &LightPositionConstant, positions },
		{ &LightColourConstant, colours }, { &LightAttenuationConstant, attenuations },
		{ &LightAmbientConstant, ambients }, { &SceneColourConstant, sceneColour } };
	for (const auto& constant : constants)
		if (!model.setConstant(services, *constant.first, constant.second))
			return constant.first->Name;
	return 0;
}

void Skinning::report(const std::string& message) const
{
	if (Options.Report)
		Options.Report(message);
	else if (Device)
		Device->getLogger()->log(message.c_str(), ELL_WARNING);
}

void Skinning::giveEngineMaterials(scene::IAnimatedMeshSceneNode* node, const Model& model)
{
	for (u32 i = 0; i < node->getMaterialCount(); ++i)
		if (const Model::Program* program = model.programOf(node->getMaterial(i).MaterialType))
			node->getMaterial(i).MaterialType = program->Base;
	if (SkinnedNodeAnimator* animator = SkinnedNodeAnimator::of(node))
		animator->putDepthWritesBack(node);
}

// The model's nodes go back to the engine's materials and skinning, and the
// vertices get their colour back from where it travelled: a program that
// refuses a constant would draw the model with a stale palette.
void Skinning::handToEngine(Model& model, AttachStatus status)
{
	model.Result.Status = status;
	SkinnedModel& skinned = *model.Skinned;
	for (scene::IAnimatedMeshSceneNode* node : nodesShowing(skinned.mesh()))
		giveEngineMaterials(node, model);
	// Their weights are morphed on the CPU again.
	if (model.Morphs)
		for (scene::IAnimatedMeshSceneNode* node : animatedNodes())
			if (morphedModelOf(node) == skinned.mesh())
				morphInVertexProgram(node, false);
	core::array<scene::SSkinMeshBuffer*>& buffers = skinned.mesh()->getMeshBuffers();
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		for (u32 v = 0; v < buffers[b]->Vertices_Tangents.size(); ++v)
		{
			video::S3DVertexTangents& vertex = buffers[b]->Vertices_Tangents[v];
			vertex.Color = unpackedColour(vertex.Binormal, skinned.setup().VertexAlpha);
		}
		buffers[b]->setDirty(scene::EBT_VERTEX);
	}
	// The engine may blend any of them, in the order the triangles come.
	keepFileOrder(skinned.mesh());
	skinned.mesh()->setHardwareSkinning(false);
}
} // namespace hwskin
