#include "PaletteChunks.h"

#include "JointWeights.h"

#include <algorithm>
#include <iterator>

using namespace irr;

namespace hwskin
{
namespace
{
// Joint numbers go into the colour channels in this order.
const size_t ChannelCount = 4;
const u32 ChannelShift[ChannelCount] = { 16, 8, 0, 24 }; // red, green, blue, alpha

using Influences = std::vector<JointInfluence>;

// Where more joints pull a vertex than its colour carries, the weakest go
// (the later one of equals).
void keepStrongest(Influences& influences)
{
	while (influences.size() > ChannelCount)
	{
		const auto weakest = std::min_element(influences.rbegin(), influences.rend(),
			[](const JointInfluence& a, const JointInfluence& b) { return a.Weight < b.Weight; });
		influences.erase(std::next(weakest).base());
	}
}

// Each vertex's influences, in joint order, the strongest four kept; records
// naming a buffer or vertex that does not exist are skipped.
std::vector<std::vector<Influences>> gatherInfluences(scene::ISkinnedMesh* mesh)
{
	std::vector<std::vector<Influences>> influences = influencesOf(mesh);
	for (std::vector<Influences>& buffer : influences)
		for (Influences& vertex : buffer)
			keepStrongest(vertex);
	return influences;
}

// Packs a vertex for the vertex program: the numbers (numberOf[joint], 0 for
// a joint not in the palette, which is left out) of up to four joints into
// the colour channels, their weights into Tangent (the fourth weight is what
// is left of 1), scaled to sum to 1, and the model's own colour into Binormal.
void packVertex(video::S3DVertexTangents& vertex, const Influences& influences, const std::vector<u32>& numberOf,
	bool withAlpha)
{
	vertex.Binormal = packedColour(vertex.Color, withAlpha);

	JointInfluence packed[ChannelCount];
	size_t count = 0;
	f32 sum = 0;
	for (const JointInfluence& influence : influences)
	{
		if (numberOf[influence.Joint] == 0)
			continue;
		packed[count++] = { numberOf[influence.Joint], influence.Weight };
		sum += influence.Weight;
	}
	if (sum <= 0) // weightless joints pull nothing: the vertex keeps its place
		count = 0;

	f32 weights[ChannelCount] = {};
	vertex.Color.color = 0;
	for (size_t k = 0; k < count; ++k)
	{
		vertex.Color.color |= packed[k].Joint << ChannelShift[k];
		weights[k] = packed[k].Weight / sum;
	}
	vertex.Tangent.set(weights[0], weights[1], weights[2]);
}

// The triangles of one chunk of a buffer and the joints they need.
struct Gathering
{
	std::vector<bool> Has; // by joint index
	std::vector<u32> Joints;
	std::vector<u32> Triangles;
};

// The joints triangle t's vertices are pulled by, in joint order.
void jointsOfTriangle(const core::array<u16>& indices, const std::vector<Influences>& influences, u32 t,
	std::vector<u32>& needed)
{
	needed.clear();
	for (u32 corner = 0; corner < 3; ++corner)
		for (const JointInfluence& influence : influences[indices[3 * t + corner]])
			needed.push_back(influence.Joint);
	std::sort(needed.begin(), needed.end());
	needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
}

// Gathers a buffer's triangles into chunks: each goes into the first chunk
// that can take its joints besides its own, or starts a new one.
std::vector<Gathering> gatherTriangles(const core::array<u16>& indices, const std::vector<Influences>& influences,
	u32 jointCount, u32 paletteSize)
{
	std::vector<Gathering> chunks;
	std::vector<u32> needed;
	for (u32 t = 0; 3 * t + 2 < indices.size(); ++t)
	{
		jointsOfTriangle(indices, influences, t, needed);
		// Beyond what the callback asks for: the first joints that fit.
		if (needed.size() > paletteSize)
			needed.resize(paletteSize);

		auto fits = [&](const Gathering& chunk) {
			const size_t added = std::count_if(needed.begin(), needed.end(), [&](u32 j) { return !chunk.Has[j]; });
			return chunk.Joints.size() + added <= paletteSize;
		};
		auto chunk = std::find_if(chunks.begin(), chunks.end(), fits);
		if (chunk == chunks.end())
			chunk = chunks.insert(chunks.end(), Gathering{ std::vector<bool>(jointCount), {}, {} });
		for (u32 j : needed)
			if (!chunk->Has[j])
			{
				chunk->Has[j] = true;
				chunk->Joints.push_back(j);
			}
		chunk->Triangles.push_back(t);
	}
	return chunks;
}

// Where a vertex of the mesh went: its copies, by buffer and vertex.
struct Copy
{
	u16 Buffer;
	u32 Vertex;
};

// Points every weight record at the copies of its vertex; a record of a
// vertex that no triangle kept, or that names none, goes.
void followCopies(scene::ISkinnedMesh* mesh, const std::vector<std::vector<std::vector<Copy>>>& copies)
{
	const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
	{
		core::array<scene::ISkinnedMesh::SWeight> followed;
		const core::array<scene::ISkinnedMesh::SWeight>& weights = joints[j]->Weights;
		for (u32 w = 0; w < weights.size(); ++w)
		{
			if (weights[w].buffer_id >= copies.size() || weights[w].vertex_id >= copies[weights[w].buffer_id].size())
				continue;
			for (const Copy& copy : copies[weights[w].buffer_id][weights[w].vertex_id])
			{
				scene::ISkinnedMesh::SWeight weight = weights[w];
				weight.buffer_id = copy.Buffer;
				weight.vertex_id = copy.Vertex;
				followed.push_back(weight);
			}
		}
		joints[j]->Weights = followed;
	}
}
} // namespace

core::vector3df packedColour(video::SColor colour, bool withAlpha)
{
	if (withAlpha)
		return core::vector3df(colour.getRed() / 255.f, colour.getGreen() / 255.f,
			f32(256 * colour.getAlpha() + colour.getBlue()));
	return core::vector3df(colour.getRed() / 255.f, colour.getGreen() / 255.f, colour.getBlue() / 255.f);
}

video::SColor unpackedColour(const core::vector3df& binormal, bool withAlpha)
{
	if (!withAlpha)
		return video::SColorf(binormal.X, binormal.Y, binormal.Z).toSColor();
	const u32 alphaAndBlue = u32(binormal.Z);
	video::SColor colour = video::SColorf(binormal.X, binormal.Y, 0.f).toSColor();
	colour.setAlpha(alphaAndBlue >> 8);
	colour.setBlue(alphaAndBlue & 255);
	return colour;
}

bool hasVertexAlpha(scene::ISkinnedMesh* mesh)
{
	const core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	for (u32 b = 0; b < buffers.size(); ++b)
		for (u32 v = 0; v < buffers[b]->getVertexCount(); ++v)
			if (buffers[b]->getVertex(v)->Color.getAlpha() != 255)
				return true;
	return false;
}

u32 mostJointsOfATriangle(scene::ISkinnedMesh* mesh)
{
	const std::vector<std::vector<Influences>> influences = gatherInfluences(mesh);
	const core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	u32 most = 0;
	std::vector<u32> needed;
	for (u32 b = 0; b < buffers.size(); ++b)
		for (u32 t = 0; 3 * t + 2 < buffers[b]->Indices.size(); ++t)
		{
			jointsOfTriangle(buffers[b]->Indices, influences[b], t, needed);
			most = core::max_(most, u32(needed.size()));
		}
	return most;
}

ChunkedMesh packIntoChunks(scene::ISkinnedMesh* mesh, u32 paletteSize, bool withAlpha)
{
	const std::vector<std::vector<Influences>> influences = gatherInfluences(mesh);
	core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
	const u32 jointCount = mesh->getAllJoints().size();
	const u32 bufferCount = buffers.size();
	ChunkedMesh chunked;
	for (u32 b = 0; b < bufferCount; ++b)
	{
		// The weights and the model's colour travel in the tangent vertex's
		// two extra vectors; the engine no longer moves these vertices, so
		// the buffer is sent to the graphics card anew once.
		buffers[b]->convertToTangents();
		buffers[b]->setDirty(scene::EBT_VERTEX_AND_INDEX);
		chunked.SourceBuffers.push_back(b);
	}

	std::vector<u32> numberOf(jointCount);
	if (jointCount <= paletteSize)
	{
		chunked.Palettes.resize(1);
		for (u32 j = 0; j < jointCount; ++j)
		{
			chunked.Palettes[0].push_back(j);
			numberOf[j] = j + 1;
		}
		for (u32 b = 0; b < bufferCount; ++b)
			for (u32 v = 0; v < buffers[b]->getVertexCount(); ++v)
				packVertex(buffers[b]->Vertices_Tangents[v], influences[b][v], numberOf, withAlpha);
		return chunked;
	}

	std::vector<std::vector<std::vector<Copy>>> copies(bufferCount);
	for (u32 b = 0; b < bufferCount; ++b)
	{
		scene::SSkinMeshBuffer* source = buffers[b];
		const core::array<video::S3DVertexTangents> vertices = source->Vertices_Tangents;
		const core::array<u16> indices = source->Indices;
		copies[b].resize(vertices.size());
		std::vector<Gathering> chunks = gatherTriangles(indices, influences[b], jointCount, paletteSize);
		for (size_t c = 0; c < chunks.size(); ++c)
		{
			std::vector<u32>& palette = chunks[c].Joints;
			std::sort(palette.begin(), palette.end());
			for (u32 slot = 0; slot < palette.size(); ++slot)
				numberOf[palette[slot]] = slot + 1;

			// A buffer's first chunk is drawn by the buffer itself.
			scene::SSkinMeshBuffer* target = source;
			if (c > 0)
			{
				target = mesh->addMeshBuffer();
				target->VertexType = video::EVT_TANGENTS;
				target->Material = source->Material;
				target->Transformation = source->Transformation;
				target->setHardwareMappingHint(source->getHardwareMappingHint_Vertex(), scene::EBT_VERTEX);
				target->setHardwareMappingHint(source->getHardwareMappingHint_Index(), scene::EBT_INDEX);
				chunked.SourceBuffers.push_back(b);
			}
			const u16 targetId = u16(c > 0 ? buffers.size() - 1 : b);
			target->Material.MaterialTypeParam2 = f32(chunked.Palettes.size());
			target->Vertices_Tangents.set_used(0);
			target->Indices.set_used(0);
			std::vector<s32> copyOf(vertices.size(), -1);
			for (u32 t : chunks[c].Triangles)
				for (u32 corner = 0; corner < 3; ++corner)
				{
					const u16 v = indices[3 * t + corner];
					if (copyOf[v] < 0)
					{
						copyOf[v] = s32(target->Vertices_Tangents.size());
						target->Vertices_Tangents.push_back(vertices[v]);
						packVertex(target->Vertices_Tangents.getLast(), influences[b][v], numberOf, withAlpha);
						copies[b][v].push_back({ targetId, u32(copyOf[v]) });
					}
					target->Indices.push_back(u16(copyOf[v]));
				}
			target->recalculateBoundingBox();

			for (u32 j : palette)
				numberOf[j] = 0;
			chunked.Palettes.push_back(std::move(palette));
		}
	}
	followCopies(mesh, copies);
	return chunked;
}
} // namespace hwskin
