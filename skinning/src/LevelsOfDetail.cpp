#include "LevelsOfDetail.h"

#include "JointWeights.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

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

// The classes of a triangle's corners, in order.
using ClassSet = std::array<u32, 3>;

ClassSet classSetOf(const u16* corners, const std::vector<u32>& moves)
{
	ClassSet set = { moves[corners[0]], moves[corners[1]], moves[corners[2]] };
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

// A group's triangles simplified towards `targetTriangles` within `error`,
// on the group's own vertices only, so that a vertex of another group is
// not even seen.
std::vector<u16> simplifyGroup(const std::vector<core::vector3df>& positions, const std::vector<u16>& indices,
	size_t targetTriangles, f32 error, f32& reachedError)
{
	std::vector<u32> own;          // the group's vertices, by their index in the group
	std::map<u16, u32> ownIndexOf; // and back
	std::vector<u32> local;
	local.reserve(indices.size());
	for (u16 index : indices)
	{
		auto found = ownIndexOf.emplace(index, u32(own.size()));
		if (found.second)
			own.push_back(index);
		local.push_back(found.first->second);
	}
	std::vector<f32> ownPositions;
	ownPositions.reserve(own.size() * 3);
	for (u32 vertex : own)
		ownPositions.insert(ownPositions.end(), { positions[vertex].X, positions[vertex].Y, positions[vertex].Z });

	const f32 scale = meshopt_simplifyScale(ownPositions.data(), own.size(), sizeof(f32) * 3);
	std::vector<u32> simplified(local.size());
	f32 relativeError = 0;
	const size_t count = meshopt_simplify(simplified.data(), local.data(), local.size(), ownPositions.data(),
		own.size(), sizeof(f32) * 3, targetTriangles * 3, scale > 0 ? error / scale : 0,
		meshopt_SimplifyLockBorder, &relativeError);
	reachedError = relativeError * scale;
	std::vector<u16> result;
	result.reserve(count);
	for (size_t i = 0; i < count; ++i)
		result.push_back(u16(own[simplified[i]]));
	return result;
}
} // namespace

std::vector<DetailLevel> simplifyKeepingJoints(const std::vector<core::vector3df>& positions,
	const std::vector<u16>& indices, const std::vector<u32>& moves, f32 modelSize)
{
	const size_t cornerCount = indices.size() / 3 * 3;
	if (moves.size() < positions.size()
		|| std::any_of(indices.begin(), indices.begin() + cornerCount, [&](u16 index) { return index >= positions.size(); }))
		return {};

	// Full detail's triangles, degenerate ones left out, by their corners' classes.
	std::map<ClassSet, std::vector<u16>> groups;
	size_t fullTriangles = 0;
	for (size_t t = 0; t < cornerCount; t += 3)
	{
		const u16* corners = &indices[t];
		if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2])
			continue;
		std::vector<u16>& group = groups[classSetOf(corners, moves)];
		group.insert(group.end(), corners, corners + 3);
		++fullTriangles;
	}
	std::map<ClassSet, size_t> fullGroupTriangles;
	for (const auto& group : groups)
		fullGroupTriangles[group.first] = group.second.size() / 3;

	std::vector<DetailLevel> levels;
	size_t previousTriangles = fullTriangles;
	for (const LevelTarget& target : LevelTargets)
	{
		DetailLevel level;
		level.Error = levels.empty() ? 0 : levels.back().Error;
		for (auto& group : groups)
		{
			// Each level goes on from the one before, so a coarser level never
			// brings back what a finer one merged.
			f32 reached = 0;
			group.second = simplifyGroup(positions, group.second,
				size_t(f32(fullGroupTriangles[group.first]) * target.TriangleShare), target.ErrorShare * modelSize, reached);
			level.Error = std::max(level.Error, reached);
			level.Indices.insert(level.Indices.end(), group.second.begin(), group.second.end());
		}
		const size_t triangles = level.Indices.size() / 3;
		if (triangles >= previousTriangles)
			break;
		previousTriangles = triangles;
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
		levels[b] = simplifyKeepingJoints(positions, std::vector<u16>(indices, indices + buffer->getIndexCount()),
			moves[b], size);
	}
	return levels;
}
} // namespace hwskin
