#include "RestPlaces.h"

using namespace irr;

namespace hwskin
{
namespace
{
// The engine keeps a weight's rest place private to its skinned mesh, set
// once from the vertices when the mesh is finalized. A private member may be
// named in an explicit instantiation of a template, where C++ checks no
// access: Reach's friend hands out a pointer to exactly these two.
using Field = core::vector3df scene::ISkinnedMesh::SWeight::*;

template <typename Tag, Field Member>
struct Reach
{
	friend Field pointerTo(Tag) { return Member; }
};

struct RestPosition
{
	friend Field pointerTo(RestPosition);
};
struct RestNormal
{
	friend Field pointerTo(RestNormal);
};
template struct Reach<RestPosition, &scene::ISkinnedMesh::SWeight::StaticPos>;
template struct Reach<RestNormal, &scene::ISkinnedMesh::SWeight::StaticNormal>;
} // namespace

scene::SMesh* restOf(scene::ISkinnedMesh* mesh)
{
	scene::SMesh* rest = new scene::SMesh();
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* from = mesh->getMeshBuffer(b);
		scene::SMeshBuffer* to = new scene::SMeshBuffer();
		to->Vertices.set_used(from->getVertexCount());
		for (u32 v = 0; v < from->getVertexCount(); ++v)
		{
			to->Vertices[v].Pos = from->getPosition(v);
			to->Vertices[v].Normal = from->getNormal(v);
		}
		rest->addMeshBuffer(to);
		to->drop();
	}
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
		for (u32 w = 0; w < joints[j]->Weights.size(); ++w)
		{
			const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
			if (weight.buffer_id < rest->getMeshBufferCount()
				&& weight.vertex_id < rest->getMeshBuffer(weight.buffer_id)->getVertexCount())
			{
				video::S3DVertex& vertex
					= static_cast<scene::SMeshBuffer*>(rest->getMeshBuffer(weight.buffer_id))->Vertices[weight.vertex_id];
				vertex.Pos = weight.*pointerTo(RestPosition());
				vertex.Normal = weight.*pointerTo(RestNormal());
			}
		}
	return rest;
}

void setRestPlace(scene::ISkinnedMesh::SWeight& weight, const core::vector3df& position, const core::vector3df& normal)
{
	weight.*pointerTo(RestPosition()) = position;
	weight.*pointerTo(RestNormal()) = normal;
}
} // namespace hwskin
