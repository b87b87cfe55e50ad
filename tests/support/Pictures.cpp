/*
 * Draws frames of the demo and compares pictures pixel by pixel. Both render functions keep one
 * order: make the device, set the clock to 0, build the scene, run the caller's hook, then draw
 * through drawStill. If the device or the scene fails, they return null. Image files are read and
 * written through a short-lived null device, which needs no OpenGL.
 */
#include "Pictures.h"

#include "Pixels.h"
#include "StillFrame.h"
#include "DemoProcess.h"

#include <GL/gl.h>

#include <cstdlib>

using namespace irr;
using namespace hwskin;

double differingFraction(video::IImage* a, video::IImage* b, u32 tolerance)
{
	const core::dimension2du size = a->getDimension();
	// Returning here also keeps the loop below from reading outside `b`.
	if (size != b->getDimension())
		return 1.0;
	// Each comparison adds 0 or 1; a distance equal to the tolerance still counts as the same.
	u32 differing = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
			differing += channelDistance(a->getPixel(x, y), b->getPixel(x, y)) > tolerance;
	return double(differing) / (size.Width * size.Height);
}

double fractionNotColour(video::IImage* image, video::SColor colour, u32 tolerance)
{
	const core::dimension2du size = image->getDimension();
	u32 other = 0;
	for (u32 y = 0; y < size.Height; ++y)
		for (u32 x = 0; x < size.Width; ++x)
			other += channelDistance(image->getPixel(x, y), colour) > tolerance;
	return double(other) / (size.Width * size.Height);
}

double windowShare(const DemoProcess& demo, unsigned long window, const std::string& file)
{
	// The file is loaded only after the screenshot succeeds, so a picture left there earlier is
	// not measured instead.
	video::IImage* picture = demo.screenshot(window, file) ? loadImage(file) : nullptr;
	if (!picture)
		return -1;
	const double share = fractionNotColour(picture, ClearColour, 8);
	picture->drop();
	return share;
}

video::IImage* loadImage(const std::string& file)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	video::IImage* image = device->getVideoDriver()->createImageFromFile(file.c_str());
	// The image has its own reference count and outlives the device that loaded it.
	device->drop();
	return image;
}

void saveImage(video::IImage* image, const std::string& file)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getVideoDriver()->writeImageToFile(image, file.c_str());
	device->drop();
}

void keepPicture(video::IImage* image, const std::string& name)
{
	if (const char* folder = getenv("DEMO_TEST_PICTURES"))
		saveImage(image, std::string(folder) + "/" + name + ".png");
}

video::IImage* renderCrowd(const RunOptions& options, unsigned* glError, const std::string& workingDirectory,
	const std::function<void(IrrlichtDevice*)>& prepare, u32* triangles)
{
	holdDisplay();
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return 0;
	io::IFileSystem* fileSystem = device->getFileSystem();
	// Irrlicht changes the directory of the whole process, so the old one is copied here and put
	// back below, even when the scene cannot be built.
	const io::path startDirectory = fileSystem->getWorkingDirectory();
	if (!workingDirectory.empty())
		fileSystem->changeWorkingDirectoryTo(workingDirectory.c_str());
	// Camera and light circles start at the clock's time when they are made.
	device->getTimer()->setTime(0);
	device->getTimer()->stop();
	// If the scene cannot be built, this stays null and glError and triangles are left unwritten,
	// so a caller must check the frame before reading them.
	video::IImage* frame = 0;
	if (demo.buildScene())
	{
		if (prepare)
			prepare(device);
		frame = drawStill(device, 0, options.OutOfStep);
		*glError = glGetError();
		if (triangles)
			*triangles = device->getVideoDriver()->getPrimitiveCountDrawn();
	}
	fileSystem->changeWorkingDirectoryTo(startDirectory);
	return frame;
}

video::IImage* renderLoneFigure(const RunOptions& options, f32 frame, const Framing* framing,
	const std::function<void(IrrlichtDevice*, const Framing&)>& placed)
{
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return 0;
	device->getLogger()->setLogLevel(ELL_NONE);
	device->getTimer()->setTime(0);
	// The same layout goes to the scene and to the camera, so that both agree on the crowd's size.
	const CrowdLayout one{ 1, 1 };
	if (!demo.buildScene(one))
		return 0;
	const Framing& chosen = framing ? *framing : demo.framing();
	holdCameraOverCrowd(device->getSceneManager()->getActiveCamera(), one, chosen);
	if (placed)
		placed(device, chosen);
	// The still is posed at a share of the loop, which for a .x model ends a
	// frame before its last key, and for a glTF one at it.
	core::array<scene::ISceneNode*> figures;
	device->getSceneManager()->getSceneNodesFromType(scene::ESNT_ANIMATED_MESH, figures);
	if (figures.empty())
		return 0;
	// The cast relies on the node type asked for above. Frame 10 of an animation ending at 40
	// becomes the share 0.25; an end of 0 gives the share 0 instead of a division by zero.
	const f32 end = f32(static_cast<scene::IAnimatedMeshSceneNode*>(figures[0])->getEndFrame());
	return drawStill(device, 0, false, end > 0 ? frame / end : 0.f);
}
