// A fixture for the skinning callback's tests: small skinned meshes built in
// code, the callback, and stand-ins for the driver, the clock and the
// renderer services.
#pragma once

#include <hwskin/HWSkinCB.h>
#include "support/Console.h"
#include "support/StandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct WeightRecord
{
	irr::u32 Joint;
	irr::u16 Buffer;
	irr::u32 Vertex;
	irr::f32 Strength = 0.25f;
};

class SkinningTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Real = irr::createDevice(irr::video::EDT_NULL);
		ASSERT_TRUE(Real);
		Device = new StandInDevice(Real);
		Callback = new HWSkinCB();
	}

	void TearDown() override
	{
		Callback->drop();
		delete Device;
		Real->drop();
	}

	// A node for a skinned mesh of `buffers` buffers of `vertices` vertices
	// each, of the given colour, with `jointCount` joints and the given
	// weight records; `animate`, when given, adds keys to the mesh before it
	// is finished.
	irr::scene::IAnimatedMeshSceneNode* makeNode(irr::u32 jointCount, const std::vector<WeightRecord>& weights,
		irr::u32 vertices = 4, irr::u32 buffers = 1, irr::video::SColor vertexColour = irr::video::SColor(0xffffffff),
		const std::vector<irr::u16>& indices = { 0, 1, 2 },
		const std::function<void(irr::scene::ISkinnedMesh*)>& animate = nullptr)
	{
		irr::scene::ISkinnedMesh* mesh = Real->getSceneManager()->createSkinnedMesh();
		for (irr::u32 b = 0; b < buffers; ++b)
		{
			irr::scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
			for (irr::u32 v = 0; v < vertices; ++v)
				buffer->Vertices_Standard.push_back(irr::video::S3DVertex(
					irr::f32(v), 0, 0, 0, 1, 0, vertexColour, 0, 0));
			for (irr::u16 index : indices)
				buffer->Indices.push_back(index);
		}
		std::vector<irr::scene::ISkinnedMesh::SJoint*> joints;
		for (irr::u32 j = 0; j < jointCount; ++j)
			joints.push_back(mesh->addJoint(0));
		for (const WeightRecord& record : weights)
		{
			irr::scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(joints[record.Joint]);
			weight->buffer_id = record.Buffer;
			weight->vertex_id = record.Vertex;
			weight->strength = record.Strength;
		}
		if (animate)
			animate(mesh);
		mesh->finalize();
		irr::scene::IAnimatedMeshSceneNode* node = Real->getSceneManager()->addAnimatedMeshSceneNode(mesh);
		mesh->drop();
		return node;
	}

	irr::scene::ISkinnedMesh* skinnedMesh(irr::scene::IAnimatedMeshSceneNode* node)
	{
		return static_cast<irr::scene::ISkinnedMesh*>(node->getMesh());
	}

	irr::u32 colour(irr::scene::IAnimatedMeshSceneNode* node, irr::u32 vertex, irr::u32 buffer = 0)
	{
		return skinnedMesh(node)->getMeshBuffers()[buffer]->getVertex(vertex)->Color.color;
	}

	// A vertex as the vertex program receives it after attaching.
	const irr::video::S3DVertexTangents& packedVertex(irr::scene::IAnimatedMeshSceneNode* node, irr::u32 vertex)
	{
		irr::scene::SSkinMeshBuffer* buffer = skinnedMesh(node)->getMeshBuffers()[0];
		EXPECT_EQ(irr::video::EVT_TANGENTS, buffer->getVertexType());
		return buffer->Vertices_Tangents[vertex];
	}

	void attachQuietly(irr::scene::IAnimatedMeshSceneNode* node, irr::u32 interval = 17)
	{
		printedBy([&] { Callback->attachToNode(Device, node, interval); });
	}

	// One draw's constants, at the given real time, of the model attached
	// as the given one (its material's user data), by the skinning object
	// given or the callback.
	RecordingServices draw(irr::u32 realTime, irr::s32 model = 0, hwskin::Skinning* skinning = 0)
	{
		Device->Timer.RealTime = realTime;
		RecordingServices services(&Device->Driver);
		(skinning ? skinning : Callback)->OnSetConstants(&services, model);
		return services;
	}

	static bool uploadsPalette(const RecordingServices& services)
	{
		return !services.Constants.empty()
			&& (services.Constants.back().Name == "JointTransform" || services.Constants.back().Name == "c44");
	}

	irr::IrrlichtDevice* Real = 0;
	StandInDevice* Device = 0;
	HWSkinCB* Callback = 0;
};

inline irr::u32 packed(irr::u32 red, irr::u32 green, irr::u32 blue, irr::u32 alpha)
{
	return alpha << 24 | red << 16 | green << 8 | blue;
}
