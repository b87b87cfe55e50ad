#include "XMeshLoader.h"

#include "ClipTimeline.h"
#include "XAnimationSets.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

using namespace irr;

namespace hwskin
{
namespace
{
using Joint = scene::ISkinnedMesh::SJoint;

// The file's bytes with every set cut out but the one at `kept` (none when
// it is sets.size()).
std::string cutSets(const std::string& bytes, const std::vector<XAnimationSet>& sets, size_t kept)
{
	std::string cut;
	cut.reserve(bytes.size());
	size_t from = 0;
	for (size_t s = 0; s < sets.size(); ++s)
		if (s != kept)
		{
			cut.append(bytes, from, sets[s].Begin - from);
			from = sets[s].End;
		}
	cut.append(bytes, from, std::string::npos);
	return cut;
}

// The engine's loader on `text`, named as the file it comes from, so that
// its textures are found beside it; null when it reads no skinned mesh.
scene::ISkinnedMesh* loadText(io::IFileSystem* fileSystem, scene::IMeshLoader* engine, const std::string& text,
	const io::path& name)
{
	io::IReadFile* file = fileSystem->createMemoryReadFile(const_cast<char*>(text.data()), s32(text.size()), name, false);
	if (!file)
		return 0;
	scene::IAnimatedMesh* mesh = engine->createMesh(file);
	file->drop();
	if (mesh && mesh->getMeshType() != scene::EAMT_SKINNED)
	{
		mesh->drop();
		return 0;
	}
	return static_cast<scene::ISkinnedMesh*>(mesh);
}

// A joint's frame matrix as the engine's loader reads a matrix key.
NodePose restPose(const core::matrix4& m)
{
	NodePose pose;
	const core::quaternion rotation(m.getTransposed());
	const core::vector3df position = m.getTranslation(), scale = m.getScale();
	pose.Translation[0] = position.X, pose.Translation[1] = position.Y, pose.Translation[2] = position.Z;
	pose.Rotation[0] = rotation.X, pose.Rotation[1] = rotation.Y, pose.Rotation[2] = rotation.Z,
	pose.Rotation[3] = rotation.W;
	pose.Scale[0] = scale.X, pose.Scale[1] = scale.Y, pose.Scale[2] = scale.Z;
	return pose;
}

// The pose the engine has given a joint of a mesh it animated. A joint
// without scale keys is not scaled.
NodePose animatedPose(const Joint& joint)
{
	NodePose pose;
	const core::vector3df scale = joint.ScaleKeys.empty() ? core::vector3df(1, 1, 1) : joint.Animatedscale;
	pose.Translation[0] = joint.Animatedposition.X, pose.Translation[1] = joint.Animatedposition.Y,
	pose.Translation[2] = joint.Animatedposition.Z;
	pose.Rotation[0] = joint.Animatedrotation.X, pose.Rotation[1] = joint.Animatedrotation.Y,
	pose.Rotation[2] = joint.Animatedrotation.Z, pose.Rotation[3] = joint.Animatedrotation.W;
	pose.Scale[0] = scale.X, pose.Scale[1] = scale.Y, pose.Scale[2] = scale.Z;
	return pose;
}

// The keys of a mesh the engine read with one set alone, on the joints of
// the mesh named in `jointOf` (a joint the set names that the mesh does not
// have moves nothing): each joint it moves posed by the engine at every
// frame at which it has a key of any kind, so that nothing changes between
// them. `scaled` notes the joints with scale keys.
SampledClip sampleSet(const std::string& name, scene::ISkinnedMesh* mesh, const std::map<std::string, int>& jointOf,
	f32 framesPerSecond, std::vector<bool>& scaled)
{
	SampledClip clip{ name, {} };
	std::vector<const Joint*> moved;
	std::vector<std::set<f32>> framesOf;
	std::set<f32> frames;
	const core::array<Joint*>& joints = mesh->getAllJoints();
	for (u32 j = 0; j < joints.size(); ++j)
	{
		const Joint* joint = joints[j];
		const auto found = jointOf.find(joint->Name.c_str());
		if (found == jointOf.end())
			continue;
		std::set<f32> own;
		for (u32 k = 0; k < joint->PositionKeys.size(); ++k)
			own.insert(joint->PositionKeys[k].frame);
		for (u32 k = 0; k < joint->RotationKeys.size(); ++k)
			own.insert(joint->RotationKeys[k].frame);
		for (u32 k = 0; k < joint->ScaleKeys.size(); ++k)
			own.insert(joint->ScaleKeys[k].frame);
		if (own.empty())
			continue;
		scaled[size_t(found->second)] = scaled[size_t(found->second)] || !joint->ScaleKeys.empty();
		clip.Tracks.push_back(NodeTrack());
		clip.Tracks.back().Node = found->second;
		moved.push_back(joint);
		frames.insert(own.begin(), own.end());
		framesOf.push_back(std::move(own));
	}
	// The engine poses every joint of a frame at once.
	for (const f32 frame : frames)
	{
		mesh->animateMesh(frame, 1);
		for (size_t t = 0; t < clip.Tracks.size(); ++t)
			if (framesOf[t].count(frame))
			{
				clip.Tracks[t].Times.push_back(frame / framesPerSecond);
				clip.Tracks[t].Poses.push_back(animatedPose(*moved[t]));
			}
	}
	return clip;
}

void addKeys(scene::ISkinnedMesh* mesh, Joint* joint, const FrameKey& key, bool scaled)
{
	const NodePose& pose = key.Pose;
	scene::ISkinnedMesh::SPositionKey* position = mesh->addPositionKey(joint);
	position->frame = key.Frame;
	position->position.set(pose.Translation[0], pose.Translation[1], pose.Translation[2]);
	scene::ISkinnedMesh::SRotationKey* rotation = mesh->addRotationKey(joint);
	rotation->frame = key.Frame;
	rotation->rotation.set(pose.Rotation[0], pose.Rotation[1], pose.Rotation[2], pose.Rotation[3]);
	if (!scaled)
		return;
	scene::ISkinnedMesh::SScaleKey* scale = mesh->addScaleKey(joint);
	scale->frame = key.Frame;
	scale->scale.set(pose.Scale[0], pose.Scale[1], pose.Scale[2]);
}

std::string quoted(const std::string& name)
{
	return "\"" + name + "\"";
}
} // namespace

XMeshLoader::XMeshLoader(scene::ISceneManager* smgr, const XReport& report, const XClips& clips)
	: SceneManager(smgr), Report(report), ClipsHeard(clips)
{
}

bool XMeshLoader::isALoadableFileExtension(const io::path& filename) const
{
	return core::hasFileExtension(filename, "x");
}

scene::IMeshLoader* XMeshLoader::engineLoader() const
{
	for (u32 i = 0; i < SceneManager->getMeshLoaderCount(); ++i)
	{
		scene::IMeshLoader* loader = SceneManager->getMeshLoader(i);
		if (!dynamic_cast<XMeshLoader*>(loader) && loader->isALoadableFileExtension("model.x"))
			return loader;
	}
	return 0;
}

void XMeshLoader::report(XMessage kind, const std::string& message) const
{
	if (Report)
		Report(kind, message);
}

scene::IAnimatedMesh* XMeshLoader::createMesh(io::IReadFile* file)
{
	scene::IMeshLoader* engine = engineLoader();
	if (!engine)
		return 0;
	const io::path& fileName = file->getFileName();
	const std::string named = "The character model \"" + std::string(fileName.c_str()) + "\" ";
	const long size = file->getSize();
	std::string bytes(size > 0 && size < INT_MAX ? size_t(size) : 0, '\0');
	XAnimationSetScan scan;
	if (!bytes.empty() && file->read(&bytes[0], u32(bytes.size())) == s32(bytes.size()))
		scan = scanAnimationSets(bytes.data(), bytes.size());
	const auto engineAlone = [&](const std::string& why) -> scene::IAnimatedMesh* {
		if (!why.empty())
			report(XMessage::Note, named + why + ": it loads as the engine loads it, its AnimationSets played one over another.");
		file->seek(0);
		return engine->createMesh(file);
	};
	// Where a text is cut short, the sets in it cannot all be found.
	if (!scan.Complete && !scan.Sets.empty())
		return engineAlone("ends inside a data object or a string");
	if (!scan.Complete || scan.Sets.size() < 2)
		return engineAlone("");
	if (scan.Sets.size() > MaxXAnimationSets)
		return engineAlone("has more than " + std::to_string(MaxXAnimationSets) + " AnimationSets");

	io::IFileSystem* fileSystem = SceneManager->getFileSystem();
	scene::ISkinnedMesh* base = loadText(fileSystem, engine, cutSets(bytes, scan.Sets, scan.Sets.size()), fileName);
	if (!base)
		return engineAlone("");
	const core::array<Joint*>& joints = base->getAllJoints();
	std::map<std::string, int> jointOf;
	std::vector<NodePose> rest;
	for (u32 j = 0; j < joints.size(); ++j)
	{
		jointOf[joints[j]->Name.c_str()] = s32(j);
		rest.push_back(restPose(joints[j]->LocalMatrix));
	}
	if (jointOf.size() != joints.size() || jointOf.count(""))
	{
		base->drop();
		return engineAlone("has joints without a name or with another's, so its AnimationSets cannot be told apart");
	}

	const f32 framesPerSecond = base->getAnimationSpeed();
	std::vector<std::string> names, notes;
	std::vector<SampledClip> sampled;
	std::vector<bool> scaled(joints.size());
	for (size_t s = 0; s < scan.Sets.size(); ++s)
	{
		const std::string name =
			scan.Sets[s].Name.empty() ? "AnimationSet " + std::to_string(s + 1) : scan.Sets[s].Name;
		if (std::find(names.begin(), names.end(), name) != names.end())
		{
			notes.push_back("has a second AnimationSet named " + quoted(name)
				+ ", which is left out (the name chooses the first)");
			continue;
		}
		names.push_back(name);
		scene::ISkinnedMesh* alone = loadText(fileSystem, engine, cutSets(bytes, scan.Sets, s), fileName);
		if (!alone)
		{
			notes.push_back("has an AnimationSet " + quoted(name) + " the engine cannot read, which is left out");
			continue;
		}
		sampled.push_back(sampleSet(name, alone, jointOf, framesPerSecond, scaled));
		alone->drop();
		if (sampled.back().Tracks.empty())
			notes.push_back("has an AnimationSet " + quoted(name)
				+ " that moves no joint: it is a clip of one frame, the rest pose");
	}

	std::vector<std::vector<FrameKey>> jointKeys;
	ClipList clips;
	if (!layClips(sampled, rest, framesPerSecond, jointKeys, clips))
	{
		base->drop();
		return engineAlone("has AnimationSets that together last longer than " + std::to_string(MaxTimelineFrames)
			+ " frames");
	}
	for (size_t j = 0; j < jointKeys.size(); ++j)
		for (const FrameKey& key : jointKeys[j])
			addKeys(base, joints[u32(j)], key, scaled[j]);
	// Each joint plays its own new keys, and the timeline is as long as they are.
	base->useAnimationFrom(base);

	std::string list;
	for (const Clip& clip : clips)
		list += (list.empty() ? "" : ", ") + quoted(clip.Name);
	report(XMessage::AnimationSets,
		named + "has " + std::to_string(clips.size()) + " AnimationSets, each a clip: " + list + ".");
	for (const std::string& note : notes)
		report(XMessage::Note, named + note + ".");
	if (ClipsHeard)
		ClipsHeard(fileName.c_str(), clips);
	return base;
}
} // namespace hwskin
