// A mesh loader for glTF 2.0 models (.gltf, .glb): registered with the scene
// manager (see ModelLoaders.h), getMesh("hero.glb") returns a skinned,
// animated mesh built through the engine's skinned-mesh interface.
//
// What it reads: every triangle primitive of the scene's meshes (positions,
// normals or normals computed from the faces, the set of texture
// coordinates the base colour texture uses, vertex colours, indices of any
// width), split into mesh buffers of at most 65,535 vertices; skins
// (joints, inverse bind matrices, JOINTS_0/WEIGHTS_0 and
// JOINTS_1/WEIGHTS_1, of which the four strongest are kept and scaled to
// sum to 1); meshes without a skin, attached rigidly to their node; the base
// colour and base colour texture of materials, with its sampler's wrap
// modes; and one animation, sampled onto the engine's keyframes (see
// GltfAnimation.h). Every node of the scene becomes a joint of the mesh, so
// that nodes between joints place them; animation channels move only the
// skins' joints.
//
// What the engine cannot show (morph targets, a second set of texture
// coordinates, texture transforms, primitives of points or lines or
// without positions, missing images) is named in
// one line on standard error, and the rest loads. A model that requires an
// extension (the loader reads none), or names a file outside its own folder,
// is refused as a damaged one is. A damaged file is named on standard error with what is wrong
// in it, and no mesh is returned; no input makes the loader read outside its
// data, allocate without bound or run for long.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
class GltfMeshLoader : public irr::scene::IMeshLoader
{
public:
	// `animation` names the animation to play; empty: the model's first. The
	// scene manager owns the loader and is not grabbed by it.
	GltfMeshLoader(irr::scene::ISceneManager* smgr, const std::string& animation);

	bool isALoadableFileExtension(const irr::io::path& filename) const override;
	irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

private:
	irr::scene::ISceneManager* SceneManager;
	std::string Animation;
};

// The engine's frames per glTF second: its default animation speed, so that
// the engine plays the model at its own pace.
const irr::f32 GltfFramesPerSecond = 25;
} // namespace hwskin
