/*
 * Computes on the CPU where each vertex of a skinned mesh ends up. The bind pose and the joints'
 * matrices are read from the engine's mesh, one of the two blends turns them into skinned
 * vertices, and these go into a static copy of the mesh. The vertices of all buffers form one flat
 * list, so gathering and copying must walk the buffers in the same order.
 */
#include "SkinningReference.h"

#include "DualQuaternion.h"

using namespace irr;
using namespace hwskin;

SkinnedVertices skinLinear(const BindPose& pose, const JointMatrices& joints)
{
	SkinnedVertices skinned{ pose.Positions, pose.Normals };
	for (size_t v = 0; v < pose.Positions.size(); ++v)
	{
		core::vector3df position, normal;
		f32 total = 0;
		for (const JointInfluence& influence : pose.Influences[v])
		{
			core::vector3df moved, turned;
			joints[influence.Joint].transformVect(moved, pose.Positions[v]);
			joints[influence.Joint].rotateVect(turned, pose.Normals[v]);
			position += moved * influence.Weight;
			normal += turned * influence.Weight;
			total += influence.Weight;
		}
		// A total of 0 would divide by zero below; such a vertex keeps the bind pose that skinned
		// started with.
		if (total > 0)
		{
			// Dividing makes the weights count as a sum of 1: weights 0.5 and 0.25 pulling to x =
			// 4 and x = 10 add up to 4.5, and 4.5 / 0.75 gives 6.
			skinned.Positions[v] = position / total;
			skinned.Normals[v] = normal / total;
		}
	}
	return skinned;
}

SkinnedVertices skinDualQuaternion(const BindPose& pose, const JointMatrices& joints)
{
	std::vector<DualQuaternion> motions;
	for (const core::matrix4& joint : joints)
		motions.push_back(dualQuaternionOf(joint));

	SkinnedVertices skinned{ pose.Positions, pose.Normals };
	for (size_t v = 0; v < pose.Positions.size(); ++v)
	{
		const std::vector<JointInfluence>& influences = pose.Influences[v];
		DualQuaternion sum{};
		for (const JointInfluence& influence : influences)
		{
			const DualQuaternion& motion = motions[influence.Joint];
			// A dual quaternion and its negative are the same motion, but summed with opposite
			// signs they would cancel out, so one on the far side of the first joint's is
			// subtracted instead.
			const bool opposite = realDot(motions[influences[0].Joint], motion) < 0;
			addWeighted(sum, motion, opposite ? -influence.Weight : influence.Weight);
		}
		// The sum stays zero when no joint pulls the vertex, and a zero real part has no length to
		// normalise by.
		if (realDot(sum, sum) > 0)
		{
			const DualQuaternion blend = normalised(sum);
			skinned.Positions[v] = transformPoint(blend, pose.Positions[v]);
			skinned.Normals[v] = rotateVector(blend, pose.Normals[v]);
		}
	}
	return skinned;
}

BindPose bindPoseOf(scene::ISkinnedMesh* mesh)
{
	mesh->setHardwareSkinning(true);
	BindPose pose;
	const std::vector<std::vector<std::vector<JointInfluence>>> influences = influencesOf(mesh);
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		{
			pose.Positions.push_back(buffer->getPosition(v));
			pose.Normals.push_back(buffer->getNormal(v));
			pose.Influences.push_back(influences[b][v]);
		}
	}
	return pose;
}

JointMatrices jointMatricesAt(scene::ISkinnedMesh* mesh, f32 frame)
{
	// Skinning builds the joints' global matrices; with hardware skinning
	// on, it leaves the vertices alone.
	mesh->setHardwareSkinning(true);
	mesh->animateMesh(frame, 1.f);
	mesh->skinMesh();
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	JointMatrices matrices;
	// The right-hand matrix acts first: it takes a vertex from the bind pose into the joint's
	// space, and the animated matrix then takes it to the posed place.
	for (u32 j = 0; j < joints.size(); ++j)
		matrices.push_back(joints[j]->GlobalAnimatedMatrix * joints[j]->GlobalInversedMatrix);
	return matrices;
}

scene::SMesh* meshWithVertices(scene::ISkinnedMesh* mesh, const SkinnedVertices& skinned)
{
	scene::SMesh* copy = new scene::SMesh();
	// Runs on across the buffers: after a first buffer of 10 vertices, vertex 0 of the second
	// takes skinned entry 10.
	u32 next = 0;
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* source = mesh->getMeshBuffer(b);
		scene::SMeshBuffer* buffer = new scene::SMeshBuffer();
		buffer->Material = source->getMaterial();
		// Every vertex type begins with the standard vertex's fields.
		const u8* vertices = static_cast<const u8*>(source->getVertices());
		const u32 pitch = video::getVertexPitchFromType(source->getVertexType());
		for (u32 v = 0; v < source->getVertexCount(); ++v, ++next)
		{
			video::S3DVertex vertex = *reinterpret_cast<const video::S3DVertex*>(vertices + v * pitch);
			vertex.Pos = skinned.Positions[next];
			vertex.Normal = skinned.Normals[next];
			buffer->Vertices.push_back(vertex);
		}
		for (u32 i = 0; i < source->getIndexCount(); ++i)
			buffer->Indices.push_back(source->getIndices()[i]);
		buffer->recalculateBoundingBox();
		copy->addMeshBuffer(buffer);
		// The mesh holds its own reference to the buffer, so the one from new is given up here.
		buffer->drop();
	}
	copy->recalculateBoundingBox();
	return copy;
}
