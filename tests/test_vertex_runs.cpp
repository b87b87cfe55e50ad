// How often the renderer runs the vertex program for the dwarf's vertices, as
// the renderer counts it (GL_ARB_pipeline_statistics_query): the triangles in
// the vertex cache's order against the order they were loaded in and a
// random one, and each level of detail against the vertices the level uses.
// Hardware skinning pays its joint loop once a run, so a level saves it the
// vertices it leaves out.
#include "LevelsOfDetail.h"
#include "VertexOrder.h"
#include "support/MeshBuffers.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <set>
#include <vector>

// Last: X11's macros (None, Bool) would rename names in the headers above.
#include <GL/gl.h>
#include <GL/glx.h>

using namespace irr;

namespace
{
// GL_ARB_pipeline_statistics_query's counter and OpenGL 1.5's query calls.
const GLenum VertexShaderInvocations = 0x82F0;
typedef void (*GenQueries)(GLsizei, GLuint*);
typedef void (*DeleteQueries)(GLsizei, const GLuint*);
typedef void (*BeginQuery)(GLenum, GLuint);
typedef void (*EndQuery)(GLenum);
typedef void (*GetQueryObjectui64v)(GLuint, GLenum, GLuint64*);

template <typename Call>
Call glCall(const char* name)
{
	return reinterpret_cast<Call>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

u32 verticesUsed(const std::vector<u16>& indices)
{
	return u32(std::set<u16>(indices.begin(), indices.end()).size());
}

class VertexRuns : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_OPENGL, core::dimension2du(64, 64));
		ASSERT_TRUE(Device) << "no OpenGL display";
		Device->getLogger()->setLogLevel(ELL_NONE);
		const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
		ASSERT_TRUE(extensions && strstr(extensions, "GL_ARB_pipeline_statistics_query"))
			<< "the renderer does not count its vertex program's runs";
		Gen = glCall<GenQueries>("glGenQueries");
		Delete = glCall<DeleteQueries>("glDeleteQueries");
		Begin = glCall<BeginQuery>("glBeginQuery");
		End = glCall<EndQuery>("glEndQuery");
		Result = glCall<GetQueryObjectui64v>("glGetQueryObjectui64v");
		ASSERT_TRUE(Gen && Delete && Begin && End && Result);
		scene::IAnimatedMesh* loaded = Device->getSceneManager()->getMesh("dwarf.x");
		ASSERT_TRUE(loaded && loaded->getMeshType() == scene::EAMT_SKINNED) << "dwarf.x in the working directory";
		Mesh = static_cast<scene::ISkinnedMesh*>(loaded);
		Device->getVideoDriver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
	}

	void TearDown() override
	{
		if (!Device)
			return;
		Device->getVideoDriver()->endScene();
		Device->drop();
	}

	// The vertex program's runs for one draw of `indices` over the buffer's
	// vertices.
	u64 runs(const scene::IMeshBuffer* buffer, const std::vector<u16>& indices)
	{
		GLuint query = 0;
		Gen(1, &query);
		glEnableClientState(GL_VERTEX_ARRAY);
		glVertexPointer(3, GL_FLOAT, video::getVertexPitchFromType(buffer->getVertexType()), buffer->getVertices());
		Begin(VertexShaderInvocations, query);
		glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
		End(VertexShaderInvocations);
		GLuint64 counted = 0;
		Result(query, GL_QUERY_RESULT, &counted);
		Delete(1, &query);
		glDisableClientState(GL_VERTEX_ARRAY);
		return counted;
	}

	// The runs for drawing every buffer of the mesh once.
	u64 runs(const scene::IMesh* mesh)
	{
		u64 total = 0;
		for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
			total += runs(mesh->getMeshBuffer(b), indicesOf(mesh->getMeshBuffer(b)));
		return total;
	}

	IrrlichtDevice* Device = nullptr;
	scene::ISkinnedMesh* Mesh = nullptr;
	GenQueries Gen = nullptr;
	DeleteQueries Delete = nullptr;
	BeginQuery Begin = nullptr;
	EndQuery End = nullptr;
	GetQueryObjectui64v Result = nullptr;
};

// The triangles of each buffer in a random order.
void scramble(scene::IMesh* mesh)
{
	std::mt19937 random(7);
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		std::vector<std::array<u16, 3>> triangles(buffer->getIndexCount() / 3);
		memcpy(triangles.data(), buffer->getIndices(), triangles.size() * sizeof(triangles[0]));
		std::shuffle(triangles.begin(), triangles.end(), random);
		memcpy(buffer->getIndices(), triangles.data(), triangles.size() * sizeof(triangles[0]));
	}
}
} // namespace

// Every vertex runs at least once (the counter counts). The dwarf comes in an
// order the renderer already reuses well, which the vertex cache's order
// keeps; triangles in a random order run most vertices twice or more, which
// the vertex cache's order mends.
TEST_F(VertexRuns, TheVertexCachesOrderRunsFewer)
{
	u64 used = 0, vertices = 0;
	for (u32 b = 0; b < Mesh->getMeshBufferCount(); ++b)
	{
		used += verticesUsed(indicesOf(Mesh->getMeshBuffer(b)));
		vertices += Mesh->getMeshBuffer(b)->getVertexCount();
	}
	const u64 asLoaded = runs(Mesh);
	scramble(Mesh);
	const u64 scrambled = runs(Mesh);
	hwskin::orderForVertexCache(Mesh, Device->getVideoDriver());
	const u64 ordered = runs(Mesh);
	printf("the renderer runs the vertex program %.3f times a vertex as loaded, %.3f in a random order, %.3f in the "
		   "vertex cache's order (%llu vertices)\n",
		double(asLoaded) / vertices, double(scrambled) / vertices, double(ordered) / vertices,
		(unsigned long long)vertices);
	EXPECT_LE(used, ordered);
	EXPECT_LE(ordered, asLoaded);
	EXPECT_LT(ordered, 0.6 * scrambled);
}

// A level runs the vertex program on the vertices it uses, each about once,
// not on the whole buffer it shares with full detail.
TEST_F(VertexRuns, ALevelRunsOnlyTheVerticesItUses)
{
	const std::vector<std::vector<hwskin::DetailLevel>> levels = hwskin::levelsOfDetail(Mesh);
	ASSERT_EQ(Mesh->getMeshBufferCount(), levels.size());
	for (u32 b = 0; b < Mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = Mesh->getMeshBuffer(b);
		ASSERT_FALSE(levels[b].empty()) << "buffer " << b;
		for (size_t k = 0; k < levels[b].size(); ++k)
		{
			const std::vector<u16>& indices = levels[b][k].Indices;
			const u32 used = verticesUsed(indices);
			const u64 counted = runs(buffer, indices);
			printf("buffer %u level %zu: %zu triangles use %u of %u vertices; %llu runs of the vertex program\n", b,
				k + 1, indices.size() / 3, used, buffer->getVertexCount(), (unsigned long long)counted);
			EXPECT_LE(used, counted) << "buffer " << b << " level " << k + 1;
			EXPECT_LE(counted, 1.05 * used) << "buffer " << b << " level " << k + 1;
		}
	}
}
