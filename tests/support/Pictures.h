// Crowd frames and pixel comparisons for the picture tests.
#pragma once

#include "Demo.h"
#include "DemoProcess.h"

#include <irrlicht.h>

#include <functional>
#include <string>

// The fraction of pixels where any colour channel differs by more than
// `tolerance` between two images of the same size (1 when the sizes differ).
double differingFraction(irr::video::IImage* a, irr::video::IImage* b, irr::u32 tolerance);

// The fraction of pixels further than `tolerance` from `colour` in any channel.
double fractionNotColour(irr::video::IImage* image, irr::video::SColor colour, irr::u32 tolerance);

// The share of the demo's window that is not the clear colour, read from
// the X server into `file`; -1 when it cannot be read.
double windowShare(const DemoProcess& demo, unsigned long window, const std::string& file);

// Loads an image file with the engine's loaders; null when it cannot. The
// caller drops the image.
irr::video::IImage* loadImage(const std::string& file);

// Writes an image to a file (PNG for a .png name) with the engine's writers.
void saveImage(irr::video::IImage* image, const std::string& file);

// Keeps a picture a test drew, for a person to look at, as NAME.png in the
// folder that the environment variable DEMO_TEST_PICTURES names; without it,
// nothing is written.
void keepPicture(irr::video::IImage* image, const std::string& name);

// A frame of the crowd drawn by OpenGL halfway through its walk (out of step,
// every character further on by its own share, as drawStill puts it), the
// clock held at 0 so that camera and lights stand still, with the model and
// the vertex programs read from workingDirectory (when empty, the current
// one: the build directory under ctest). `prepare`, when given, runs on the
// scene once it is built. glError receives glGetError() after the frame,
// and `triangles`, when given, the triangles drawn in it. Null when there is
// no OpenGL display or no model. The caller drops the image.
irr::video::IImage* renderCrowd(const RunOptions& options, unsigned* glError,
	const std::string& workingDirectory = "",
	const std::function<void(irr::IrrlichtDevice*)>& prepare = nullptr, irr::u32* triangles = nullptr);

// The one character of a crowd of one, drawn by OpenGL at `frame` of its
// animation with the clock held at 0, the camera held over it as `framing`
// frames it (the model's own framing when null); `placed`, when given, runs
// once the camera is placed, with the framing used. Null when there is no
// OpenGL display, no model or no character. The caller drops the image.
irr::video::IImage* renderLoneFigure(const RunOptions& options, irr::f32 frame, const Framing* framing = nullptr,
	const std::function<void(irr::IrrlichtDevice*, const Framing&)>& placed = nullptr);
