// The crowd demo: its device, the crowd scene and the frame loop.
#pragma once

#include "Caption.h"
#include "Framing.h"
#include "RunOptions.h"

#include <hwskin/Clips.h>
#include <hwskin/Morphs.h>

#include <irrlicht.h>

#include <functional>

// The window: its size and the colour each frame is cleared to.
const irr::core::dimension2du WindowSize(640, 480);
const irr::video::SColor ClearColour(0xff0000c8);

// Hardware skinning refreshes an in-step crowd's joint palette at most this
// often (milliseconds).
const irr::u32 PaletteInterval = 17;

// Creates the device for the chosen renderer, falling back to OpenGL where
// Direct3D 9 does not exist; null, with a message, when none can be made.
irr::IrrlichtDevice* createDemoDevice(const RunOptions& options);

// The character model when none is named.
const char* const DefaultModel = "dwarf.x";

// The crowd stands on a grid of Columns × Rows characters, GridStep apart
// (for a character of the dwarf's size; see Framing.h).
struct CrowdLayout
{
	irr::u32 Columns = 7;
	irr::u32 Rows = 6;
};
const irr::s32 GridStep = 50;

// The camera circles the crowd at this speed (radians a millisecond): one
// turn in about 31 s.
const irr::f32 CameraSpeed = 0.0002f;

// Loads a character model (through the engine's mesh cache), with the
// weights and clips written beside a clean copy; null, with a message
// calling it `name`, when it cannot be loaded. `clips` and `morphs`, when
// given, get its clips and morph targets (see hwskin::loadModel).
irr::scene::IAnimatedMesh* loadCharacterModel(irr::IrrlichtDevice* device, const irr::io::path& file,
	const irr::io::path& name, hwskin::ClipList* clips = 0, hwskin::MorphList* morphs = 0);

// Loads the models (options.Models, or dwarf.x) and builds the crowd, the
// camera and the four lights, all framed by the first model's bounding box
// (the framing used goes to `framing` when given). The crowd's columns take
// the models in turn (models beyond the columns are left out, with a
// message), each scaled to stand as tall as the first, with a line naming
// each model and its scale when there are several. Out of step, every
// character starts at its own point of the walk and walks at its own speed.
// Returns the first model's first character node (it ends on the model's
// last grid point), or null, with a message, when a model cannot be loaded.
// A model without joints is drawn without skinning, with a note.
irr::scene::IAnimatedMeshSceneNode* buildCrowdScene(irr::IrrlichtDevice* device,
	const RunOptions& options, const CrowdLayout& layout = CrowdLayout(), Framing* framing = 0);

// Holds the camera still, high in front of the crowd, so that it sees all of
// it (for one character, CrowdLayout{ 1, 1 }, a close view of it).
void holdCameraOverCrowd(irr::scene::ICameraSceneNode* camera, const CrowdLayout& layout, const Framing& framing);

// Puts every character `progress` (0 to 1) of the way through its walk; out of
// step, each is further on by its own share of the walk (going round to the
// start), the same on every run. The characters are counted in the order
// they were added to the scene.
void poseCrowd(irr::scene::ISceneManager* smgr, bool outOfStep, irr::f32 progress);

// Draws one frame of the scene. `beforeShow`, when given, runs once the scene
// is drawn and before the frame is shown (the back buffer can be read then).
void drawFrame(irr::IrrlichtDevice* device, const std::function<void()>& beforeShow = nullptr);

// Draws frames until the window is closed.
void runFrameLoop(irr::IrrlichtDevice* device, const RunOptions& options);

// The demo's device and its crowd scene, closed and released when it goes out
// of scope.
class DemoDevice
{
public:
	// Creates the device (see createDemoDevice); device() is null when none
	// could be made.
	explicit DemoDevice(const RunOptions& options);
	~DemoDevice();
	DemoDevice(const DemoDevice&) = delete;
	DemoDevice& operator=(const DemoDevice&) = delete;

	// Builds the crowd scene (see buildCrowdScene); false when it cannot be.
	bool buildScene(const CrowdLayout& layout = CrowdLayout());

	irr::IrrlichtDevice* device() const { return Device; }
	// The scene's framing, once it is built.
	const Framing& framing() const { return SceneFraming; }

private:
	RunOptions Options;
	irr::IrrlichtDevice* Device;
	Framing SceneFraming;
};
