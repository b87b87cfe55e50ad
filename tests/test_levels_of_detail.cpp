// Levels of detail: valid, coarser triangle lists at every level, that never
// merge vertices of different joints, and that keep a bending limb's
// silhouette at its extreme poses; and the choice of a level by its error
// on the screen, with hysteresis.
#include "LevelsOfDetail.h"
#include <hwskin/LevelOfDetail.h>

#include "support/FixtureModels.h"
#include "support/Cases.h"
#include "support/Fixtures.h"
#include "support/MeshBuffers.h"
#include "support/TemporaryDirectory.h"
#include "Tubes.h"
#include "XFile.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

using namespace irr;
using namespace hwskin;

namespace
{
class LevelsOfDetailTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Device = createDevice(video::EDT_NULL);
		ASSERT_TRUE(Device);
	}
	void TearDown() override { Device->drop(); }

	scene::ISkinnedMesh* load(const xfile::Model& model, const char* name)
	{
		const std::filesystem::path file = Directory.file(name);
		writeFile(file, xfile::toText(model));
		scene::IAnimatedMesh* mesh = Device->getSceneManager()->getMesh(file.string().c_str());
		EXPECT_TRUE(mesh && mesh->getMeshType() == scene::EAMT_SKINNED) << name;
		return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
	}

	IrrlichtDevice* Device = nullptr;
	TemporaryDirectory Directory;
};

std::vector<core::vector3df> positionsOf(const scene::IMeshBuffer* buffer)
{
	std::vector<core::vector3df> positions;
	for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		positions.push_back(buffer->getPosition(v));
	return positions;
}

// A triangle's corners' strongest joints, each once, in order.
std::vector<u32> jointSet(const u16* corners, const std::vector<u32>& strongest)
{
	std::set<u32> set = { strongest[corners[0]], strongest[corners[1]], strongest[corners[2]] };
	return std::vector<u32>(set.begin(), set.end());
}

// Each vertex's place: the first vertex at its position (a texture seam's
// two sides are separate vertices in one place).
std::vector<u16> placesOf(const std::vector<core::vector3df>& positions)
{
	std::vector<u16> place(positions.size());
	for (size_t v = 0; v < positions.size(); ++v)
		place[v] = u16(std::find(positions.begin(), positions.end(), positions[v]) - positions.begin());
	return place;
}

// The open edges, between places: those that one triangle alone has.
std::set<std::pair<u16, u16>> openEdges(const std::vector<u16>& indices, const std::vector<u16>& place)
{
	std::map<std::pair<u16, u16>, int> edges;
	for (size_t t = 0; t + 2 < indices.size(); t += 3)
		for (int c = 0; c < 3; ++c)
		{
			const u16 a = place[indices[t + c]], b = place[indices[t + (c + 1) % 3]];
			++edges[{ std::min(a, b), std::max(a, b) }];
		}
	std::set<std::pair<u16, u16>> open;
	for (const auto& edge : edges)
		if (edge.second == 1)
			open.insert(edge.first);
	return open;
}

// The places on an open edge.
std::set<u16> borderPlaces(const std::vector<u16>& indices, const std::vector<u16>& place)
{
	std::set<u16> border;
	for (const auto& edge : openEdges(indices, place))
		border.insert({ edge.first, edge.second });
	return border;
}
} // namespace

// The levels each of the project's characters gets at least, and the most
// of full detail's triangles its coarsest keeps. The tube blends three or
// four joints on every vertex, smoothly from ring to ring, so its rings
// keep their own classes and lose triangles only along themselves.
struct LevelCount
{
	const char* Name;
	size_t Levels;
	double CoarsestShare;
};
const LevelCount LevelCounts[] = { { "dwarf", 3, 0.25 }, { "figure", 3, 0.5 }, { "tube", 3, 0.45 } };

// The project's characters: every level of every buffer is a valid, coarser
// triangle list whose triangles mix no strongest joints that full detail's
// do not, that keeps the open borders where they are, and whose skin is as whole
// as full detail's: no open edge that full detail does not have. It comes in
// the vertex cache's order, and for a blending material in the file's.
TEST_F(LevelsOfDetailTest, EveryLevelIsValidCoarserAndKeepsJointsApart)
{
	for (const Character& character : projectCharacters())
	{
		SCOPED_TRACE(character.Name);
		const LevelCount* expected = std::find_if(std::begin(LevelCounts), std::end(LevelCounts),
			[&](const LevelCount& count) { return std::string(count.Name) == character.Name; });
		ASSERT_NE(std::end(LevelCounts), expected);
		scene::ISkinnedMesh* mesh = load(character.Model, (std::string(character.Name) + ".x").c_str());
		ASSERT_TRUE(mesh);
		const std::vector<std::vector<u32>> strongest = strongestJointsOf(mesh);
		const std::vector<std::vector<DetailLevel>> levels = levelsOfDetail(mesh);
		ASSERT_EQ(mesh->getMeshBufferCount(), levels.size());
		u32 fullTriangles = 0, coarsestTriangles = 0;
		for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
		{
			SCOPED_TRACE("buffer " + std::to_string(b));
			const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
			const std::vector<u16> full = indicesOf(buffer);
			// Every set of joints that one of full detail's triangles mixes,
			// and each part of it.
			std::set<std::vector<u32>> mixed;
			for (size_t t = 0; t < full.size(); t += 3)
			{
				const std::vector<u32> set = jointSet(&full[t], strongest[b]);
				for (u32 part = 1; part < (1u << set.size()); ++part)
				{
					std::vector<u32> subset;
					for (size_t j = 0; j < set.size(); ++j)
						if (part & (1u << j))
							subset.push_back(set[j]);
					mixed.insert(subset);
				}
			}
			const std::vector<u16> place = placesOf(positionsOf(buffer));
			const std::set<u16> border = borderPlaces(full, place);
			const std::set<std::pair<u16, u16>> fullOpen = openEdges(full, place);
			// Where each of full detail's triangles comes in the file, from 1.
			std::map<std::array<u16, 3>, size_t> fullPlaces;
			for (size_t t = 0; t + 2 < full.size(); t += 3)
				fullPlaces.emplace(turnedToSmallest(&full[t]), t / 3 + 1);
			// How many times a vertex cache of 16 runs the vertex program per
			// triangle.
			const auto cacheMisses = [&](const std::vector<u16>& indices) {
				return meshopt_analyzeVertexCache(indices.data(), indices.size(), buffer->getVertexCount(), 16, 0, 0).acmr;
			};
			EXPECT_LE(expected->Levels, levels[b].size());
			size_t previous = full.size();
			f32 previousError = 0;
			for (size_t l = 0; l < levels[b].size(); ++l)
			{
				SCOPED_TRACE("level " + std::to_string(l + 1));
				const std::vector<u16>& indices = levels[b][l].Indices;
				EXPECT_EQ(0u, indices.size() % 3);
				EXPECT_LT(indices.size(), previous) << "fewer triangles than the level before";
				EXPECT_LE(previousError, levels[b][l].Error);
				previous = indices.size();
				previousError = levels[b][l].Error;
				std::set<u16> used;
				for (size_t t = 0; t + 2 < indices.size(); t += 3)
				{
					const u16* corners = &indices[t];
					ASSERT_TRUE(corners[0] < buffer->getVertexCount() && corners[1] < buffer->getVertexCount()
						&& corners[2] < buffer->getVertexCount()) << "triangle " << t / 3;
					EXPECT_TRUE(corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2])
						<< "triangle " << t / 3 << " is degenerate";
					EXPECT_TRUE(mixed.count(jointSet(corners, strongest[b])))
						<< "triangle " << t / 3 << " joins vertices of joints no triangle of full detail joins";
					used.insert({ place[corners[0]], place[corners[1]], place[corners[2]] });
				}
				EXPECT_TRUE(std::includes(used.begin(), used.end(), border.begin(), border.end()))
					<< "an open border's place is gone";
				std::vector<u16> ordered(indices.size());
				meshopt_optimizeVertexCache(ordered.data(), indices.data(), indices.size(), buffer->getVertexCount());
				EXPECT_LE(cacheMisses(indices), 1.02f * cacheMisses(ordered)) << "triangles out of the vertex cache's order";
				// For a blending material: the same triangles, and those that
				// full detail has too in the file's order.
				const std::vector<u16>& fileOrder = levels[b][l].FileOrder;
				EXPECT_EQ(trianglesOf(indices.data(), u32(indices.size())),
					trianglesOf(fileOrder.data(), u32(fileOrder.size())));
				size_t kept = 0, lastPlace = 0;
				for (size_t t = 0; t + 2 < fileOrder.size(); t += 3)
				{
					const auto found = fullPlaces.find(turnedToSmallest(&fileOrder[t]));
					if (found == fullPlaces.end())
						continue;
					EXPECT_LT(lastPlace, found->second) << "triangle " << t / 3 << " out of the file's order";
					lastPlace = found->second;
					++kept;
				}
				EXPECT_LE(2u, kept) << "the order is seen on two of full detail's triangles or more";
				const std::set<std::pair<u16, u16>> open = openEdges(indices, place);
				EXPECT_TRUE(std::includes(fullOpen.begin(), fullOpen.end(), open.begin(), open.end()))
					<< "the skin has a crack or a hole that full detail does not have";
			}
			fullTriangles += u32(full.size() / 3);
			coarsestTriangles += levels[b].empty() ? u32(full.size() / 3) : u32(levels[b].back().Indices.size() / 3);
		}
		EXPECT_LT(coarsestTriangles, expected->CoarsestShare * fullTriangles);
		printf("%s: %u triangles, the coarsest level %u; levels of buffer 0 (triangles, error):", character.Name,
			fullTriangles, coarsestTriangles);
		for (const DetailLevel& level : levels[0])
			printf(" %zu %.2f", level.Indices.size() / 3, level.Error);
		printf("\n");
	}
}

namespace
{
const f32 ElbowLength = 60;

// An arm: a tube 60 long on two joints, the lower half turning about z at
// the elbow by 90 degrees one way at tick 30 and the other way at tick 60.
// The rings within 8 of the elbow are pulled by both joints, fading.
xfile::Model bendingArm()
{
	const float Elbow = ElbowLength / 2, Blend = 8, RingStep = 2;
	xfile::Model model;
	model.Frames = { { "Upper", -1, xfile::translation({ 0, 0, 0 }) },
		{ "Lower", 0, xfile::translation({ 0, Elbow, 0 }) } };
	xfile::Mesh mesh;
	mesh.Skin = { { "Upper", {}, xfile::translation({ 0, 0, 0 }) },
		{ "Lower", {}, xfile::translation({ 0, -Elbow, 0 }) } };
	for (int r = 0; r * RingStep <= ElbowLength; ++r)
	{
		const float y = r * RingStep, lower = std::min(1.f, std::max(0.f, (y - Elbow + Blend) / (2 * Blend)));
		figure::addRing(mesh, 0, y, 0, 5, 16, { { 0, 1 - lower }, { 1, lower } }, r == 0);
	}
	const xfile::Quaternion rest{ 1, 0, 0, 0 };
	const std::vector<xfile::Animation> animations = {
		{ "Upper", { { 0, rest }, { 90, rest } }, {}, { { 0, { 0, 0, 0 } }, { 90, { 0, 0, 0 } } } },
		{ "Lower",
			{ { 0, rest }, { 30, xfile::turn({ 0, 0, 1 }, 90) }, { 60, xfile::turn({ 0, 0, 1 }, -90) }, { 90, rest } },
			{}, { { 0, { 0, Elbow, 0 } }, { 90, { 0, Elbow, 0 } } } } };
	figure::finish(model, mesh, { 0.9f, 0.45f, 0.1f, 1 }, { 0, 0, 0 }, "Bend", animations);
	return model;
}

// The pixels of a grid over the square (-size, -size) to (size, size) of the
// x-y plane that the triangles cover, seen along z.
std::vector<bool> silhouette(const scene::IMeshBuffer* buffer, const std::vector<u16>& indices, f32 size, u32 pixels)
{
	std::vector<bool> covered(pixels * pixels);
	const f32 step = 2 * size / f32(pixels);
	for (size_t t = 0; t + 2 < indices.size(); t += 3)
	{
		core::vector2df corner[3];
		for (int c = 0; c < 3; ++c)
		{
			const core::vector3df& p = buffer->getPosition(indices[t + c]);
			corner[c] = core::vector2df((p.X + size) / step, (p.Y + size) / step);
		}
		const f32 area = (corner[1] - corner[0]).X * (corner[2] - corner[0]).Y
			- (corner[1] - corner[0]).Y * (corner[2] - corner[0]).X;
		if (area == 0)
			continue;
		const auto span = [&](f32 core::vector2df::*axis) {
			const f32 low = std::min({ corner[0].*axis, corner[1].*axis, corner[2].*axis });
			const f32 high = std::max({ corner[0].*axis, corner[1].*axis, corner[2].*axis });
			return std::make_pair(u32(std::max(0.f, low)), std::min(pixels, u32(std::max(0.f, high + 1))));
		};
		const auto xs = span(&core::vector2df::X), ys = span(&core::vector2df::Y);
		for (u32 y = ys.first; y < ys.second; ++y)
			for (u32 x = xs.first; x < xs.second; ++x)
			{
				const core::vector2df centre(x + 0.5f, y + 0.5f);
				bool inside = true;
				for (int c = 0; c < 3 && inside; ++c)
				{
					const core::vector2df a = corner[c], b = corner[(c + 1) % 3];
					inside = ((b - a).X * (centre - a).Y - (b - a).Y * (centre - a).X) * area >= 0;
				}
				if (inside)
					covered[y * pixels + x] = true;
			}
	}
	return covered;
}

// The share of full detail's pixels that a level's silhouette differs on.
double silhouetteChange(const std::vector<bool>& full, const std::vector<bool>& level)
{
	size_t differing = 0, covered = 0;
	for (size_t i = 0; i < full.size(); ++i)
	{
		differing += full[i] != level[i];
		covered += full[i];
	}
	return double(differing) / double(covered);
}
} // namespace

// Posed at the bends' extremes, every level of the arm strays from full
// detail's silhouette hardly more than in the bind pose, where only the
// level's own error shows; the same simplifier told nothing of the joints
// (every vertex pulled by one) does not: it takes the rings of the elbow,
// which the bind pose shows straight, and the arm folds as a hinge.
TEST_F(LevelsOfDetailTest, ABendingArmKeepsItsSilhouetteAtEveryLevel)
{
	scene::ISkinnedMesh* mesh = load(bendingArm(), "arm.x");
	ASSERT_TRUE(mesh);
	ASSERT_EQ(1u, mesh->getMeshBufferCount());
	const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
	std::vector<core::vector3df> bindPose;
	for (u32 v = 0; v < buffer->getVertexCount(); ++v)
		bindPose.push_back(buffer->getPosition(v));
	const std::vector<u16> full = indicesOf(buffer);
	const std::vector<DetailLevel> keepingJoints = levelsOfDetail(mesh)[0];
	const std::vector<DetailLevel> ignoringJoints =
		simplifyKeepingJoints(bindPose, full, std::vector<u32>(bindPose.size(), 0), ElbowLength);
	ASSERT_LE(2u, keepingJoints.size());
	ASSERT_LE(2u, ignoringJoints.size());

	// Each level's change of the silhouette at the frames 0 (the bind pose),
	// 30 and 60.
	const f32 Frames[] = { 0, 30, 60 };
	const auto changes = [&](const std::vector<DetailLevel>& levels) {
		std::vector<std::array<double, 3>> change(levels.size());
		for (size_t f = 0; f < 3; ++f)
		{
			mesh->getMesh(s32(Frames[f]));
			const std::vector<bool> fullSilhouette = silhouette(buffer, full, ElbowLength, 240);
			for (size_t l = 0; l < levels.size(); ++l)
				change[l][f] = silhouetteChange(fullSilhouette, silhouette(buffer, levels[l].Indices, ElbowLength, 240));
		}
		return change;
	};
	const double MostMore = 0.02;
	const std::vector<std::array<double, 3>> keeping = changes(keepingJoints);
	for (size_t l = 0; l < keeping.size(); ++l)
		for (size_t f = 1; f < 3; ++f)
			EXPECT_LT(keeping[l][f], keeping[l][0] + MostMore) << "level " << l + 1 << ", frame " << Frames[f];
	double worstIgnoring = 0;
	for (const std::array<double, 3>& level : changes(ignoringJoints))
		worstIgnoring = std::max({ worstIgnoring, level[1] - level[0], level[2] - level[0] });
	EXPECT_GT(worstIgnoring, 10 * MostMore) << "a simplifier that ignores the joints tears the elbow";
}

namespace
{
// Levels whose errors look 0.25, 0.75 and 1.8 pixels at one pixel a unit.
const std::vector<f32> Errors = { 0.25f, 0.75f, 1.8f };

struct ChoiceCase : NamedCase
{
	f32 Hysteresis;
	// Pixels a unit, frame by frame, and the level expected in each.
	std::vector<std::pair<f32, u32>> Frames;
};

class LevelChoice : public ::testing::TestWithParam<ChoiceCase>
{
};
} // namespace

TEST_P(LevelChoice, FollowsTheErrorOnTheScreen)
{
	LevelOfDetail::Settings settings;
	settings.PixelError = 1;
	settings.Hysteresis = GetParam().Hysteresis;
	LevelOfDetail lod(Errors, settings);
	EXPECT_EQ(4u, lod.levelCount());
	for (size_t f = 0; f < GetParam().Frames.size(); ++f)
	{
		const auto& frame = GetParam().Frames[f];
		EXPECT_EQ(frame.second, lod.update(frame.first)) << "frame " << f << ", " << frame.first << " pixels a unit";
		EXPECT_EQ(frame.second, lod.level());
	}
}

INSTANTIATE_TEST_SUITE_P(Frames, LevelChoice, ::testing::Values(
	// The bound is 1 pixel; with hysteresis 0.25 a level is taken at 0.75
	// and left beyond 1.25.
	ChoiceCase{ { "Approaching" }, 0.25f,
		{ { 0.5f, 3 }, { 0.6f, 3 }, { 1.2f, 2 }, { 1.6f, 2 }, { 3.f, 1 }, { 4.5f, 1 }, { 6.f, 0 }, { 1e9f, 0 } } },
	ChoiceCase{ { "MovingAway" }, 0.25f,
		{ { 6.f, 0 }, { 3.5f, 0 }, { 3.f, 1 }, { 1.2f, 1 }, { 0.9f, 2 }, { 0.5f, 2 }, { 0.4f, 3 }, { 0.f, 3 } } },
	// Without hysteresis, the coarsest level within the bound every frame.
	ChoiceCase{ { "NoHysteresis" }, 0.f,
		{ { 1.2f, 2 }, { 1.3f, 2 }, { 1.4f, 1 }, { 1.3f, 2 }, { 1.f, 2 }, { 0.5f, 3 } } },
	// The first frame's level is the coarsest within the bound itself.
	ChoiceCase{ { "FirstFrame" }, 0.25f, { { 1.2f, 2 }, { 1.35f, 2 }, { 1.7f, 1 } } }),
	caseName<ChoiceCase>);

// A far character coming near until its size on the screen wobbles by 5%
// about the point where levels 1 and 2 meet changes its level once with
// hysteresis; without, it flickers between them every frame.
TEST(LevelChoiceHysteresis, KeepsAWobblingCharacterFromFlickering)
{
	for (f32 hysteresis : { 0.25f, 0.f })
	{
		LevelOfDetail::Settings settings;
		settings.PixelError = 1;
		settings.Hysteresis = hysteresis;
		LevelOfDetail lod(Errors, settings);
		const f32 meeting = 1 / Errors[1];
		u32 changes = 0, last = lod.update(0.1f);
		for (int frame = 0; frame < 100; ++frame)
		{
			const u32 level = lod.update(meeting * (frame % 2 ? 1.05f : 0.95f));
			changes += level != last;
			last = level;
		}
		if (hysteresis > 0)
			EXPECT_EQ(1u, changes);
		else
			EXPECT_LT(90u, changes) << "the wobble crosses the bound";
	}
}

// One unit at the centre of the node's box looks as long as the camera's
// field of view and the screen make it, the node's scale counted.
TEST_F(LevelsOfDetailTest, PixelsAUnitFollowDistanceFieldOfViewAndScale)
{
	scene::ISceneManager* scene = Device->getSceneManager();
	scene::ICameraSceneNode* camera = scene->addCameraSceneNode(0, core::vector3df(0, 0, -100), core::vector3df(0, 0, 0));
	camera->setFOV(core::PI / 2);
	scene::IMeshSceneNode* node = scene->addCubeSceneNode(2);
	camera->updateAbsolutePosition();
	node->updateAbsolutePosition();
	EXPECT_NEAR(2.4f, pixelsPerUnit(node, camera, 480), 1e-4f) << "480 / (2 * 100 * tan(45 degrees))";
	node->setPosition(core::vector3df(0, 0, 100));
	node->setScale(core::vector3df(1, 3, 1));
	node->updateAbsolutePosition();
	EXPECT_NEAR(3.6f, pixelsPerUnit(node, camera, 480), 1e-4f) << "twice as far, three times as large";
	camera->setFOV(core::PI / 3);
	EXPECT_NEAR(3.6f * std::sqrt(3.f), pixelsPerUnit(node, camera, 480), 1e-3f) << "a narrower view";
}
