#include "LevelsOfDetail.h"

#include "JointWeights.h"
#include "VertexOrder.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

using namespace irr;

namespace hwskin
{
namespace
{
// Each level's share of full detail's triangles and the error it may reach,
// as a share of the model's size.
struct LevelTarget
{
	f32 TriangleShare;
	f32 ErrorShare;
};
const LevelTarget LevelTargets[] = { { 0.5f, 0.004f }, { 0.25f, 0.012f }, { 0.12f, 0.03f } };

// The classes a triangle's corners belong to, each once, in order (NoClass
// fills the rest).
const u32 NoClass = ~0u;
using ClassSet = std::array<u32, 3>;

ClassSet classSetOf(const u16* corners, const std::vector<u32>& moves)
{
	ClassSet set = { moves[corners[0]], moves[corners[1]], moves[corners[2]] };
	std::sort(set.begin(), set.end());
	if (set[1] == set[0])
		set[1] = NoClass;
	if (set[2] == set[0] || set[2] == set[1])
		set[2] = NoClass;
	std::sort(set.begin(), set.end());
	return set;
}

// A vertex's strongest joint (NoJoint when none pulls it).
u32 strongestOf(const std::vector<JointInfluence>& influences)
{
	u32 joint = NoJoint;
	f32 weight = 0;
	for (const JointInfluence& influence : influences)
		if (influence.Weight > weight)
		{
			joint = influence.Joint;
			weight = influence.Weight;
		}
	return joint;
}

// Where three or more vertices stand in one place (a pole's ring of
// copies, texture seams that meet), meshoptimizer moves none of them, nor
// much around them. So the simplifier sees those of one class there as one
// vertex, their stand-in; each corner of a level takes back one of them.
struct StandIns
{
	std::vector<u16> Of;                       // each vertex's stand-in (itself for most)
	std::map<u16, std::vector<u16>> StandsFor; // the vertices a shared stand-in stands for
};

StandIns standInsOf(const std::vector<core::vector3df>& positions, const std::vector<u32>& moves)
{
	std::map<std::array<f32, 3>, std::vector<u16>> places;
	for (size_t v = 0; v < positions.size(); ++v)
		places[{ positions[v].X, positions[v].Y, positions[v].Z }].push_back(u16(v));
	StandIns standIns;
	standIns.Of.resize(positions.size());
	for (size_t v = 0; v < positions.size(); ++v)
		standIns.Of[v] = u16(v);
	for (const auto& place : places)
	{
		if (place.second.size() < 3)
			continue;
		std::map<u32, u16> firstOfClass;
		for (u16 vertex : place.second)
		{
			const u16 standIn = firstOfClass.emplace(moves[vertex], vertex).first->second;
			standIns.Of[vertex] = standIn;
			standIns.StandsFor[standIn].push_back(vertex);
		}
	}
	for (auto it = standIns.StandsFor.begin(); it != standIns.StandsFor.end();)
		it = it->second.size() < 2 ? standIns.StandsFor.erase(it) : std::next(it);
	return standIns;
}

// The triangles with every group's own copy of each stand-in it uses, as
// the simplifier sees them, in full detail's order.
struct SplitMesh
{
	std::vector<f32> Positions; // x, y, z of each copy
	std::vector<u16> StandIn;   // each copy's stand-in
	std::vector<u32> Indices;   // the triangles, over the copies
};

// `groups` holds the numbers of each group's triangles in `corners`.
SplitMesh splitByGroup(const std::vector<core::vector3df>& positions, const std::vector<u16>& standInOf,
	const std::vector<u16>& corners, const std::map<ClassSet, std::vector<u32>>& groups)
{
	SplitMesh split;
	split.Indices.resize(corners.size());
	for (const auto& group : groups)
	{
		std::map<u16, u32> copyOf;
		for (u32 triangle : group.second)
			for (u32 c = 3 * triangle; c < 3 * triangle + 3; ++c)
			{
				const u16 standIn = standInOf[corners[c]];
				const auto found = copyOf.emplace(standIn, u32(split.StandIn.size()));
				if (found.second)
				{
					split.StandIn.push_back(standIn);
					split.Positions.insert(split.Positions.end(), { positions[standIn].X, positions[standIn].Y, positions[standIn].Z });
				}
				split.Indices[c] = found.first->second;
			}
	}
	return split;
}

// A level's triangles over the buffer's vertices. A corner whose stand-in
// stands for several vertices takes one that a triangle of full detail joins
// to another corner, and so that triangle's texture coordinates and normal.
std::vector<u16> cornersOf(const std::vector<u16>& standInCorners, const StandIns& standIns,
	const std::set<std::pair<u16, u16>>& joined)
{
	std::vector<u16> corners = standInCorners;
	for (size_t t = 0; t + 2 < corners.size(); t += 3)
		for (size_t c = 0; c < 3; ++c)
		{
			const auto shared = standIns.StandsFor.find(standInCorners[t + c]);
			if (shared == standIns.StandsFor.end())
				continue;
			const std::vector<u16>& candidates = shared->second;
			const auto joins = [&](u16 vertex) {
				for (size_t other = 0; other < 3; ++other)
					if (other != c && joined.count({ vertex, corners[t + other] }))
						return true;
				return false;
			};
			const auto found = std::find_if(candidates.begin(), candidates.end(), joins);
			corners[t + c] = found == candidates.end() ? candidates.front() : *found;
		}
	return corners;
}
} // namespace

std::vector<DetailLevel> simplifyKeepingJoints(const std::vector<core::vector3df>& positions,
	const std::vector<u16>& indices, const std::vector<u32>& moves, f32 modelSize)
{
	const size_t cornerCount = indices.size() / 3 * 3;
	if (moves.size() < positions.size()
		|| std::any_of(indices.begin(), indices.begin() + cornerCount, [&](u16 index) { return index >= positions.size(); }))
		return {};

	// Full detail's triangles, degenerate ones left out, and their numbers
	// by their corners' classes.
	std::vector<u16> kept;
	std::map<ClassSet, std::vector<u32>> groups;
	std::set<std::pair<u16, u16>> joined;
	for (size_t t = 0; t < cornerCount; t += 3)
	{
		const u16* corners = &indices[t];
		if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
			continue;
		groups[classSetOf(corners, moves)].push_back(u32(kept.size() / 3));
		kept.insert(kept.end(), corners, corners + 3);
		for (size_t c = 0; c < 3; ++c)
		{
			const u16 a = corners[c], b = corners[(c + 1) % 3];
			joined.insert({ { a, b }, { b, a } });
		}
	}
	const size_t fullTriangles = kept.size() / 3;
	const StandIns standIns = standInsOf(positions, moves);
	// The simplifier keeps its triangles' order: fed full detail's, a
	// level's triangles come in the file's order too.
	SplitMesh split = splitByGroup(positions, standIns.Of, kept, groups);
	const size_t copies = split.StandIn.size();
	const f32 scale = meshopt_simplifyScale(split.Positions.data(), copies, sizeof(f32) * 3);

	std::vector<DetailLevel> levels;
	size_t previousTriangles = fullTriangles;
	std::vector<u32> simplified(split.Indices.size());
	for (const LevelTarget& target : LevelTargets)
	{
		// Each level goes on from the one before, so a coarser level never
		// brings back what a finer one merged.
		f32 relativeError = 0;
		const size_t count = meshopt_simplify(simplified.data(), split.Indices.data(), split.Indices.size(),
			split.Positions.data(), copies, sizeof(f32) * 3, size_t(f32(fullTriangles) * target.TriangleShare) * 3,
			scale > 0 ? target.ErrorShare * modelSize / scale : 0, meshopt_SimplifyLockBorder, &relativeError);
		split.Indices.assign(simplified.begin(), simplified.begin() + count);
		const size_t triangles = count / 3;
		if (triangles >= previousTriangles)
			break;
		previousTriangles = triangles;
		std::vector<u16> standInCorners;
		for (u32 copy : split.Indices)
			standInCorners.push_back(split.StandIn[copy]);
		DetailLevel level;
		level.Error = std::max(levels.empty() ? 0.f : levels.back().Error, relativeError * scale);
		level.FileOrder = cornersOf(standInCorners, standIns, joined);
		level.Indices.resize(level.FileOrder.size());
		meshopt_optimizeVertexCache(level.Indices.data(), level.FileOrder.data(), level.FileOrder.size(), positions.size());
		levels.push_back(std::move(level));
	}
	return levels;
}

std::vector<std::vector<u32>> strongestJointsOf(scene::ISkinnedMesh* mesh)
{
	const std::vector<std::vector<std::vector<JointInfluence>>> influences = influencesOf(mesh);
	std::vector<std::vector<u32>> strongest(influences.size());
	for (size_t b = 0; b < influences.size(); ++b)
		for (const std::vector<JointInfluence>& vertex : influences[b])
			strongest[b].push_back(strongestOf(vertex));
	return strongest;
}

std::vector<std::vector<u32>> movementClassesOf(scene::ISkinnedMesh* mesh)
{
	const std::vector<std::vector<std::vector<JointInfluence>>> influences = influencesOf(mesh);
	std::map<std::vector<u32>, u32> classes;
	std::vector<std::vector<u32>> moves(influences.size());
	for (size_t b = 0; b < influences.size(); ++b)
		for (const std::vector<JointInfluence>& vertex : influences[b])
		{
			// Influences come in joint order (influencesOf).
			std::vector<u32> key = { strongestOf(vertex) };
			for (const JointInfluence& influence : vertex)
				if (const u32 eighths = u32(std::lround(influence.Weight * 8)))
					key.insert(key.end(), { influence.Joint, eighths });
			moves[b].push_back(classes.emplace(key, u32(classes.size())).first->second);
		}
	return moves;
}

std::vector<std::vector<DetailLevel>> levelsOfDetail(scene::ISkinnedMesh* mesh)
{
	const std::vector<std::vector<u32>> moves = movementClassesOf(mesh);
	const core::vector3df extent = mesh->getBoundingBox().getExtent();
	const f32 size = std::max(extent.X, std::max(extent.Y, extent.Z));
	std::vector<std::vector<DetailLevel>> levels(mesh->getMeshBufferCount());
	for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
	{
		const scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
		if (buffer->getIndexType() != video::EIT_16BIT)
			continue;
		std::vector<core::vector3df> positions;
		for (u32 v = 0; v < buffer->getVertexCount(); ++v)
			positions.push_back(buffer->getPosition(v));
		const u16* indices = buffer->getIndices();
		const OrderedBuffer* ordered = dynamic_cast<const OrderedBuffer*>(buffer);
		levels[b] = simplifyKeepingJoints(positions,
			ordered ? ordered->fileOrder() : std::vector<u16>(indices, indices + buffer->getIndexCount()), moves[b], size);
	}
	return levels;
}
} // namespace hwskin
