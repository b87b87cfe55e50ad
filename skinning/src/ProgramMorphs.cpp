/*
 * Packs the moves of a mesh's morph targets into one float texture and tells each draw which
 * blocks of it to read. build first gives every target a block for each buffer it moves, then
 * writes the moves into those blocks and uploads them, or returns null with a reason. The block
 * lists it leaves by buffer are what activeBlocks and movesBuffer search with a node's weights,
 * without touching OpenGL. build, bind and the destructor need the OpenGL context current.
 */
#include "ProgramMorphs.h"

#ifdef _WIN32
#include <windows.h> // the OpenGL header of Windows needs it first
#endif
#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

// Windows' OpenGL header stops at OpenGL 1.1.
#ifndef GL_TEXTURE0
#define GL_TEXTURE0 0x84C0
#endif
#ifndef GL_ACTIVE_TEXTURE
#define GL_ACTIVE_TEXTURE 0x84E0
#endif
#ifndef GL_RGBA32F
#define GL_RGBA32F 0x8814
#endif
#ifndef GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS
#define GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS 0x8B4C
#endif
#ifndef GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
#define GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS 0x8B4D
#endif

using namespace irr;

namespace hwskin
{
namespace
{
// OpenGL 3.0's shading language reads a texel by number and knows the
// vertex's number; Windows exports only OpenGL 1.1's functions.
void activeTexture(GLenum unit)
{
#ifdef _WIN32
	using ActiveTexture = void(APIENTRY*)(GLenum);
	// Through a function of no parameters, the cast every compiler accepts.
	static const ActiveTexture active
		= reinterpret_cast<ActiveTexture>(reinterpret_cast<void (*)()>(wglGetProcAddress("glActiveTexture")));
	if (active)
		active(unit);
#else
	glActiveTexture(unit);
#endif
}

bool openGL3()
{
	const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
	// atoi stops at the dot, so "4.6" counts as 4; the string is null while no context is current.
	return version && atoi(version) >= 3;
}
} // namespace

std::unique_ptr<ProgramMorphs> ProgramMorphs::build(const MorphList& parts, const scene::IMesh* mesh,
	std::string& why)
{
	GLint vertexUnits = 0, units = 0, largest = 0;
	glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
	glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
	// Units are numbered from 0, so their count must exceed TextureUnit. A query the renderer does
	// not know leaves its number at 0, which refuses the renderer here.
	if (!openGL3() || vertexUnits < 1 || units <= GLint(TextureUnit))
	{
		why = "the renderer reads no texture in a vertex program";
		return nullptr;
	}

	std::unique_ptr<ProgramMorphs> morphs(new ProgramMorphs);
	const u32 buffers = mesh->getMeshBufferCount();
	morphs->BufferBlocks.resize(buffers);
	// Each target's blocks, one for every buffer it moves, one after another.
	std::vector<std::vector<std::vector<s64>>> blockOf(parts.size());
	u64 texels = 0;
	for (u32 p = 0; p < parts.size(); ++p)
		for (u32 t = 0; t < parts[p].Deltas.size(); ++t)
		{
			// -1 marks a buffer this target does not move, which gets no block.
			std::vector<s64> starts(buffers, -1);
			for (const MorphDelta& delta : parts[p].Deltas[t])
				if (delta.Buffer < buffers && starts[delta.Buffer] < 0)
				{
					starts[delta.Buffer] = s64(texels);
					// A block spans all the buffer's vertices, even if few move, so a vertex
					// number leads straight to its texels. With buffers of 100 and 50 vertices, a
					// first target moving both in that order gets blocks at 0 and 200, and the
					// next target starts at 300.
					texels += 2 * u64(mesh->getMeshBuffer(delta.Buffer)->getVertexCount());
					morphs->BufferBlocks[delta.Buffer].push_back({ p, t, f32(starts[delta.Buffer]) });
				}
			blockOf[p].push_back(std::move(starts));
		}
	for (const std::vector<Block>& blocks : morphs->BufferBlocks)
		morphs->MostPerBuffer = core::max_(morphs->MostPerBuffer, u32(blocks.size()));
	if (morphs->MostPerBuffer > MostTargets)
	{
		why = std::to_string(morphs->MostPerBuffer) + " targets move one mesh buffer, more than the "
			+ std::to_string(MostTargets) + " the vertex program is handed";
		return nullptr;
	}
	// A texel's number must stay exact as a float.
	const u64 rows = (texels + TexelsPerRow - 1) / TexelsPerRow;
	if (rows > u64(largest) || texels >= (u64(1) << 24))
	{
		why = "its targets' moves do not fit into one texture";
		return nullptr;
	}

	// Vertices without a delta keep zero moves, and one row at least keeps the texture from being
	// empty.
	std::vector<f32> data(4 * TexelsPerRow * core::max_(rows, u64(1)), 0.f);
	for (u32 p = 0; p < parts.size(); ++p)
		for (u32 t = 0; t < parts[p].Deltas.size(); ++t)
			for (const MorphDelta& delta : parts[p].Deltas[t])
			{
				if (delta.Buffer >= buffers || delta.Vertex >= mesh->getMeshBuffer(delta.Buffer)->getVertexCount())
					continue;
				// Vertex 5 of a block starting at texel 200 has its position's move in texel 210,
				// at float 840, and its normal's in texel 211.
				f32* texel = &data[4 * (blockOf[p][t][delta.Buffer] + 2 * s64(delta.Vertex))];
				const core::vector3df moves[2] = { delta.Position, delta.Normal };
				for (const core::vector3df& move : moves)
				{
					texel[0] = move.X;
					texel[1] = move.Y;
					texel[2] = move.Z;
					texel += 4;
				}
			}

	// Errors the engine left are not the texture's.
	for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
		;
	GLint active = 0, bound = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	activeTexture(GL_TEXTURE0 + TextureUnit);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	GLuint texture = 0;
	glGenTextures(1, &texture);
	glBindTexture(GL_TEXTURE_2D, texture);
	// The default minifying filter wants mipmaps, and with level 0 alone the texture would be
	// incomplete.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, TexelsPerRow, GLsizei(core::max_(rows, u64(1))), 0, GL_RGBA,
		GL_FLOAT, data.data());
	const bool made = glGetError() == GL_NO_ERROR;
	glBindTexture(GL_TEXTURE_2D, GLuint(bound));
	activeTexture(GLenum(active));
	// Stored before the check, so that on failure the destructor deletes the texture.
	morphs->Texture = texture;
	if (!made)
	{
		why = "the renderer refused the texture of its targets' moves";
		return nullptr;
	}
	return morphs;
}

ProgramMorphs::~ProgramMorphs()
{
	const GLuint texture = Texture;
	glDeleteTextures(1, &texture);
}

void ProgramMorphs::bind() const
{
	GLint active = 0;
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
	activeTexture(GL_TEXTURE0 + TextureUnit);
	glBindTexture(GL_TEXTURE_2D, Texture);
	activeTexture(GLenum(active));
}

// A weight missing from `weights` counts as 0, and a negative one is kept. Blocks at 0 and 300
// with weights 0 and 0.5 give { 300, 0.5 } and return 1.
u32 ProgramMorphs::activeBlocks(const std::vector<std::vector<f32>>& weights, u32 buffer,
	std::vector<f32>& blocks) const
{
	blocks.clear();
	if (buffer >= BufferBlocks.size())
		return 0;
	for (const Block& block : BufferBlocks[buffer])
	{
		const f32 weight = block.weightIn(weights);
		if (weight == 0.f)
			continue;
		blocks.push_back(block.FirstTexel);
		blocks.push_back(weight);
	}
	return u32(blocks.size() / 2);
}

bool ProgramMorphs::movesBuffer(const std::vector<std::vector<f32>>& weights, u32 buffer) const
{
	return buffer < BufferBlocks.size() && std::any_of(BufferBlocks[buffer].begin(), BufferBlocks[buffer].end(),
		[&weights](const Block& block) { return block.weightIn(weights) != 0.f; });
}
} // namespace hwskin
