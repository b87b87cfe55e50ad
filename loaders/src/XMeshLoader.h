// A mesh loader for .x files that keeps every AnimationSet of a text file as
// a clip. The engine's own .x loader reads the file once with all its sets
// cut out (the mesh) and once for each set with every other cut out (its
// keys, as the engine reads that set alone); the sets' keys are then laid
// on the mesh's one timeline, one after another in the file's order (see
// ClipTimeline.h), and written into its joints.
//
// A set that moves no joint is kept, as a one-frame clip of the rest pose.
// A set without a name is called "AnimationSet N", N its place among the
// file's sets counting from 1; a second set of a name is left out (the name
// chooses the first). Each set's position, rotation and scale keys are
// sampled at every time any of them has a key, with the engine's own
// interpolation, so the laid-out keys pose a joint between them as the
// engine poses it from the set's own keys. A joint is given scale keys only
// when some set scales it, as the engine scales only such joints.
//
// A file with fewer than two sets, a binary or compressed one, a text one
// that ends inside a data object or a string, one of more than
// MaxXAnimationSets sets or one whose joints are not each named once is
// given to the engine's loader as it is, with a note for the last three (for
// a text cut short, when a set was found before the cut).
#pragma once

#include <hwskin/XLoader.h>

#include <irrlicht.h>

#include <cstddef>
#include <string>

namespace hwskin
{
// Each set costs a reading of the whole file.
const std::size_t MaxXAnimationSets = 256;

class XMeshLoader : public irr::scene::IMeshLoader
{
public:
	// The scene manager owns the loader and is not grabbed by it.
	XMeshLoader(irr::scene::ISceneManager* smgr, const XReport& report, const XClips& clips);

	bool isALoadableFileExtension(const irr::io::path& filename) const override;
	irr::scene::IAnimatedMesh* createMesh(irr::io::IReadFile* file) override;

private:
	// The engine's own .x loader; null when the scene manager has none.
	irr::scene::IMeshLoader* engineLoader() const;
	void report(XMessage kind, const std::string& message) const;

	irr::scene::ISceneManager* SceneManager;
	XReport Report;
	XClips ClipsHeard;
};
} // namespace hwskin
