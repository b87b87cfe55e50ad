#include "PosedCopy.h"

#include "PaletteChunks.h"
#include "SkinnedModel.h"

#include <hwskin/Morphing.h>

using namespace irr;

namespace hwskin
{
namespace
{
const u32 NoJoint = ~0u;
} // namespace

// The joints and weights are read back from the packed vertex, where the
// vertex program reads them: the chunk's joint numbers in the colour, the
// first three weights in the tangent, the fourth what is left of 1.
PosedCopy::PosedCopy(const SkinnedModel& model)
	: Mesh(model.mesh()), DualQuaternions(model.setup().DualQuaternions), Rest(new scene::SMesh()),
	  Copy(new scene::SMesh())
{
	Mesh->grab();
	const core::array<scene::SSkinMeshBuffer*>& buffers = Mesh->getMeshBuffers();
	Vertices.resize(buffers.size());
	for (u32 b = 0; b < buffers.size(); ++b)
	{
		const std::vector<u32>& palette = model.chunkJoints(chunkOf(buffers[b]->getMaterial()));
		scene::SMeshBuffer* rest = new scene::SMeshBuffer();
		scene::SMeshBuffer* copy = new scene::SMeshBuffer();
		copy->Material = buffers[b]->getMaterial();
		for (u32 v = 0; v < buffers[b]->getVertexCount(); ++v)
		{
			const video::S3DVertex* packed = buffers[b]->getVertex(v);
			const video::S3DVertexTangents& tangents = buffers[b]->Vertices_Tangents[v];
			const u32 numbers[4] = { packed->Color.getRed(), packed->Color.getGreen(), packed->Color.getBlue(),
				packed->Color.getAlpha() };
			const f32 weights[4] = { tangents.Tangent.X, tangents.Tangent.Y, tangents.Tangent.Z,
				1.f - tangents.Tangent.X - tangents.Tangent.Y - tangents.Tangent.Z };
			Vertex vertex = { { NoJoint, NoJoint, NoJoint, NoJoint }, { 0, 0, 0, 0 } };
			for (u32 k = 0; k < 4 && numbers[k] != 0; ++k)
			{
				vertex.Joints[k] = palette.at(core::min_(numbers[k], u32(palette.size())) - 1);
				vertex.Weights[k] = weights[k];
			}
			Vertices[b].push_back(vertex);
			const video::S3DVertex atRest(packed->Pos, packed->Normal, video::SColor(255, 255, 255, 255),
				packed->TCoords);
			rest->Vertices.push_back(atRest);
			copy->Vertices.push_back(atRest);
		}
		Rest->addMeshBuffer(rest);
		rest->drop();
		for (u32 i = 0; i < buffers[b]->getIndexCount(); ++i)
			copy->Indices.push_back(buffers[b]->getIndices()[i]);
		copy->recalculateBoundingBox();
		Copy->addMeshBuffer(copy);
		copy->drop();
	}
	// The engine's shadow volume keeps the neighbours it found for a mesh's
	// triangles while a new mesh has as many vertices and indices, as the
	// model's mesh has before and after its attach, in another order: the
	// copy's last buffer has one vertex more, unused, at its first vertex.
	SpareIn = Copy->getMeshBufferCount() > 0 ? static_cast<scene::SMeshBuffer*>(Copy->getMeshBuffer(
		Copy->getMeshBufferCount() - 1)) : 0;
	if (SpareIn && SpareIn->Vertices.size() > 0)
		SpareIn->Vertices.push_back(SpareIn->Vertices[0]);
	else
		SpareIn = 0;
	Copy->recalculateBoundingBox();

	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Mesh->getAllJoints();
	Parents.assign(joints.size(), -1);
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 k = 0; k < joints[j]->Children.size(); ++k)
			for (u32 c = 0; c < joints.size(); ++c)
				if (joints[c] == joints[j]->Children[k])
					Parents[c] = int(j);
	// The roots, then the children of each joint placed so far.
	for (u32 j = 0; j < joints.size(); ++j)
		if (Parents[j] < 0)
			ParentsFirst.push_back(j);
	for (size_t placed = 0; placed < ParentsFirst.size(); ++placed)
		for (u32 c = 0; c < joints.size(); ++c)
			if (Parents[c] == int(ParentsFirst[placed]))
				ParentsFirst.push_back(c);
	Globals.resize(joints.size());
	Matrices.resize(joints.size());
	Motions.resize(joints.size());
}

PosedCopy::~PosedCopy()
{
	Rest->drop();
	Copy->drop();
	Mesh->drop();
}

bool posedByItsBones(scene::IAnimatedMeshSceneNode* node)
{
	for (scene::ISceneNode* child : node->getChildren())
		if (const scene::IBoneSceneNode* bone = dynamic_cast<const scene::IBoneSceneNode*>(child))
			return bone->getAnimationMode() == scene::EBAM_UNANIMATED;
	return false;
}

const scene::IMesh* PosedCopy::poseOf(scene::IAnimatedMeshSceneNode* node)
{
	if (posedByItsBones(node) && node->getJointCount() == Parents.size())
		readBones(node);
	else
		readFrame(node->getFrameNr());
	const MorphWeights* weights = morphsOf(node);
	const bool morphed = weights && morph(*weights);
	if (Poses > 0 && Skinned == Matrices && !morphed)
		return Copy;
	Skinned = Matrices;
	if (DualQuaternions)
		for (u32 j = 0; j < Matrices.size(); ++j)
			Motions[j] = dualQuaternionOf(Matrices[j]);
	skin();
	++Poses;
	return Copy;
}

// The rest places moved by the weights' targets, as the vertex program
// moves them (the model is one chunk: its vertices keep their numbers).
// False when the weights are those of the last morph.
bool PosedCopy::morph(const MorphWeights& weights)
{
	if (weights.current() == MorphedBy)
		return false;
	morphVertices(weights.parts(), weights.current(), Mesh, Rest);
	MorphedBy = weights.current();
	return true;
}

void PosedCopy::readFrame(f32 frame)
{
	// As the engine does for a node it draws: skinned in a vertex program,
	// the mesh's joints move and its vertices stay.
	Mesh->animateMesh(frame, 1.f);
	Mesh->skinMesh();
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		Matrices[j].setbyproduct_nocheck(joints[j]->GlobalAnimatedMatrix, joints[j]->GlobalInversedMatrix);
}

void PosedCopy::readBones(scene::IAnimatedMeshSceneNode* node)
{
	// As the engine takes a node's bones to its mesh (transferJointsToMesh)
	// and places each joint in its parent, without touching the shared mesh.
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = Mesh->getAllJoints();
	for (const u32 j : ParentsFirst)
	{
		const scene::IBoneSceneNode* bone = node->getJointNode(j);
		core::matrix4 local;
		local.setRotationDegrees(bone->getRotation());
		local.setTranslation(bone->getPosition());
		local *= core::matrix4().setScale(bone->getScale());
		if (Parents[j] < 0 || bone->getSkinningSpace() == scene::EBSS_GLOBAL)
			Globals[j] = local;
		else
			Globals[j].setbyproduct_nocheck(Globals[size_t(Parents[j])], local);
		Matrices[j].setbyproduct_nocheck(Globals[j], joints[j]->GlobalInversedMatrix);
	}
}

void PosedCopy::skin()
{
	for (u32 b = 0; b < Vertices.size(); ++b)
	{
		scene::SMeshBuffer* copy = static_cast<scene::SMeshBuffer*>(Copy->getMeshBuffer(b));
		const scene::SMeshBuffer* rest = static_cast<const scene::SMeshBuffer*>(Rest->getMeshBuffer(b));
		for (u32 v = 0; v < Vertices[b].size(); ++v)
		{
			const Vertex& vertex = Vertices[b][v];
			const video::S3DVertex& atRest = rest->Vertices[v];
			video::S3DVertex& posed = copy->Vertices[v];
			posed.Pos = atRest.Pos;
			posed.Normal = atRest.Normal;
			if (vertex.Joints[0] == NoJoint)
				continue;
			if (DualQuaternions)
			{
				// Each joint's rotation taken on the side of the first's, as
				// the vertex program takes it.
				DualQuaternion sum = {};
				const DualQuaternion& first = Motions[vertex.Joints[0]];
				for (u32 k = 0; k < 4 && vertex.Joints[k] != NoJoint; ++k)
				{
					const DualQuaternion& motion = Motions[vertex.Joints[k]];
					addWeighted(sum, motion, realDot(motion, first) < 0.f ? -vertex.Weights[k] : vertex.Weights[k]);
				}
				if (sum.Real[0] == 0.f && sum.Real[1] == 0.f && sum.Real[2] == 0.f && sum.Real[3] == 0.f)
					continue;
				const DualQuaternion motion = normalised(sum);
				posed.Pos = transformPoint(motion, atRest.Pos);
				posed.Normal = rotateVector(motion, atRest.Normal);
				continue;
			}
			core::vector3df position, normal;
			f32 total = 0.f;
			for (u32 k = 0; k < 4 && vertex.Joints[k] != NoJoint; ++k)
			{
				core::vector3df moved = atRest.Pos, turned = atRest.Normal;
				Matrices[vertex.Joints[k]].transformVect(moved);
				Matrices[vertex.Joints[k]].rotateVect(turned);
				position += moved * vertex.Weights[k];
				normal += turned * vertex.Weights[k];
				total += vertex.Weights[k];
			}
			if (total > 0.f)
			{
				posed.Pos = position / total;
				posed.Normal = normal.normalize();
			}
		}
		if (copy == SpareIn)
			copy->Vertices.getLast() = copy->Vertices[0];
		copy->recalculateBoundingBox();
		copy->setDirty(scene::EBT_VERTEX);
	}
	Copy->recalculateBoundingBox();
}
} // namespace hwskin
