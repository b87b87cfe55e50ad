// A mesh loader for glTF 2.0 models (.gltf, .glb): registered with the scene
// manager (see ModelLoaders.h), getMesh("hero.glb") returns a skinned,
// animated mesh built through the engine's skinned-mesh interface.
//
// What it reads: every triangle primitive of the scene's meshes (positions,
// normals or flat ones from the faces, the set of texture
// coordinates the base colour texture uses, vertex colours, indices of any
// width), split into mesh buffers of at most 65,535 vertices; skins
// (joints, inverse bind matrices, JOINTS_0/WEIGHTS_0 and
// JOINTS_1/WEIGHTS_1, of which the four strongest are kept and scaled to
// sum to 1); meshes without a skin, attached rigidly to their node (turned
// round where it mirrors them); the base colour and base colour texture of
// materials, with its sampler's wrap modes, and their alpha modes; and every
// animation, sampled onto the engine's keyframes (see GltfAnimation.h) and
// laid one after another on the mesh's timeline (see ClipTimeline.h). Every node that holds a mesh without a skin or a skin's
// joint, or lies above one, becomes a joint of the mesh, and animation
// channels move any of them: an animated node above the joints (an
// armature, a node between joints) moves them with it, as glTF's world
// transforms do.
//
// What the engine cannot show (morph targets, a second set of texture
// coordinates, texture transforms, an alpha cutoff other than 0.5,
// primitives of points or lines or without positions, missing images) is
// named in one line on standard error, and the rest loads. Positions, normals and
// texture coordinates may be integers as KHR_mesh_quantization allows. A
// model that requires another extension, or names a file outside its own folder,
// is refused as a damaged one is. A damaged file is named on standard error with what is wrong
// in it, and no mesh is returned; no input makes the loader read outside its
// data, allocate without bound or run for long.
#pragma once

#include <hwskin/GltfLoader.h>

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
class GltfMeshLoader : public irr::scene::IMeshLoader
{
public:
	// `animation` names the animation to play; empty: the model's first;
	// `report` hears the loader's messages, `clips` each model's clips and
	// `images` its textures' images, `morphs` its morph targets. The scene
	// manager owns the loader and is not grabbed by it.
	GltfMeshLoader(irr::scene::ISceneManager* smgr, const std::string& animation, const GltfReport& report,
		const GltfClips& clips, const GltfImages& images, const GltfMorphs& morphs);

	bool isALoadableFileExtension(const irr::io::path& filename) const override;
	irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

private:
	void report(GltfMessage kind, const std::string& message) const;

	irr::scene::ISceneManager* SceneManager;
	std::string Animation;
	GltfReport Report;
	GltfClips ClipsHeard;
	GltfImages ImagesHeard;
	GltfMorphs MorphsHeard;
};

// The engine's frames per glTF second: its default animation speed, so that
// the engine plays the model at its own pace.
const irr::f32 GltfFramesPerSecond = 25;
} // namespace hwskin
