// skincheck: does hardware skinning draw my character right?
//
// Draws one character of a model, held still at one frame, with hardware
// skinning, the engine's skinning and none, in the demo's own scene framed by
// the model's size; saves the pictures and reports the model's skin and the
// share of the character's pixels where hardware and engine differ. With
// --dual-quaternion, hardware skinning is judged against the model skinned
// as dual quaternions on the CPU instead.

#include "AnimatedBounds.h"
#include "ChildProcess.h"
#include "Comparison.h"
#include "Demo.h"
#include <hwskin/Heap.h>
#include <hwskin/HWSkinCB.h>
#include "JointPalette.h"
#include <hwskin/SafeLoad.h>
#include "SkinReport.h"
#include "SkinningMode.h"
#include "SkinningReference.h"
#include "StillFrame.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>

using namespace irr;
using namespace hwskin;

namespace
{
const char* const Usage =
	"Usage: skincheck MODEL [--frame F] [--lighting on|off] [--driver opengl|direct3d9] [--dual-quaternion]\n"
	"                [--animation NAME] [--out DIR]\n"
	"Draws one character of MODEL at frame F (default: a third of the way through its\n"
	"animation) with hardware skinning, the engine's skinning and none, writes\n"
	"DIR/hardware.png, DIR/engine.png, DIR/none.png and DIR/compare.png (default DIR:\n"
	"skincheck-out) and reports the model's skin. Lighting is off by default. The\n"
	"renderer is OpenGL unless --driver direct3d9 asks for Direct3D 9 (Windows).\n"
	"Where the engine writes no PNG (the Windows build) the pictures are BMP files,\n"
	"DIR/hardware.bmp and so on.\n"
	"Exit code: 0 when hardware and engine differ on under 1% of the character's\n"
	"pixels, 1 when on more, 2 when it cannot check (usage, a model that cannot be\n"
	"loaded, no window with the renderer asked for). It needs a display.\n"
	"With --dual-quaternion, hardware skinning blends the joints as dual quaternions\n"
	"and is judged against DIR/dual-quaternion.png, the model skinned as dual\n"
	"quaternions on the CPU; engine.png stays the engine's linear blend, and the\n"
	"report says how far the two blends are apart (a model whose joints scale or\n"
	"shear is blended linearly and checked as without the option).\n"
	"--animation NAME chooses the animation of a glTF model (default: its first).\n";

// Hardware and engine may differ on this share of the character's pixels.
const double AllowedShare = 0.01;

// The pictures: the three modes, and the dual quaternion reference, drawn
// unskinned with the vertices skinned on the CPU.
struct Picture
{
	const char* Name;
	SkinningMode Mode;
	SkinningBlend Reference;
};
const Picture Pictures[] = { { "hardware", SkinningMode::Hardware, nullptr },
	{ "engine", SkinningMode::Engine, nullptr }, { "none", SkinningMode::None, nullptr },
	{ "dual-quaternion", SkinningMode::None, skinDualQuaternion } };
const Picture& DualQuaternionReference = Pictures[3];

struct Check
{
	std::string Model;
	std::string ModelName; // the file the user named, from the program's folder
	std::string Out = "skincheck-out";
	std::string Animation;
	char LightingKey = '2';
	char DriverKey = '2'; // the demo's answer: '1' Direct3D 9, '2' OpenGL
	bool FrameGiven = false;
	double Frame = 0;
	bool DualQuaternion = false;
};

// What drawing the modes tells of the model: the report of the model as the
// engine loads it, and hardware skinning's palette size and blend.
struct Drawn
{
	SkinReport Report;
	u32 PaletteJoints = 0;
	bool DualQuaternion = false;
};

// False on a usage error.
bool readArguments(int argc, char** argv, Check& check)
{
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		const bool hasValue = i + 1 < argc;
		if (argument == "--frame" && hasValue)
		{
			char* end = 0;
			check.Frame = strtod(argv[++i], &end);
			if (end == argv[i] || *end || !(check.Frame >= 0))
				return false;
			check.FrameGiven = true;
		}
		else if (argument == "--lighting" && hasValue && (!strcmp(argv[i + 1], "on") || !strcmp(argv[i + 1], "off")))
			check.LightingKey = strcmp(argv[++i], "on") == 0 ? '1' : '2';
		else if (argument == "--driver" && hasValue
			&& (!strcmp(argv[i + 1], "opengl") || !strcmp(argv[i + 1], "direct3d9")))
			check.DriverKey = strcmp(argv[++i], "direct3d9") == 0 ? '1' : '2';
		else if (argument == "--dual-quaternion")
			check.DualQuaternion = true;
		else if (argument == "--animation" && hasValue)
			check.Animation = argv[++i];
		else if (argument == "--out" && hasValue)
			check.Out = argv[++i];
		else if (argument.compare(0, 1, "-") == 0 || !check.Model.empty())
			return false;
		else
			check.Model = argument;
	}
	return !check.Model.empty();
}

// One character drawn as one picture, `progress` of the way through its
// animation; null, with a message, when it cannot be. The engine's mode reads
// the report of the model as loaded, the hardware mode the palette size and
// the blend.
video::IImage* drawCharacter(const Check& check, const Picture& picture, f32 progress, Drawn& drawn)
{
	const bool hardware = picture.Mode == SkinningMode::Hardware;
	RunOptions options = askingFor(hardware && check.DualQuaternion ? SkinningMode::HardwareDualQuaternion
		: picture.Mode, { check.DriverKey, 0, check.LightingKey, false, { check.Model } });
	options.Animation = check.Animation;
	options.ModelNames = { check.ModelName };
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return 0;
	// The demo opens OpenGL when Direct3D 9 does not open.
	if (check.DriverKey == '1' && device->getVideoDriver()->getDriverType() != video::EDT_DIRECT3D9)
	{
		std::cerr << "skincheck: Direct3D 9 could not be opened: there is nothing to check with it.\n";
		return 0;
	}
	device->getLogger()->setLogLevel(ELL_ERROR);
	// Camera and light circles start at the clock's time when they are made.
	device->getTimer()->setTime(0);
	const CrowdLayout one{ 1, 1 };
	if (!demo.buildScene(one))
		return 0;
	scene::ISceneManager* smgr = device->getSceneManager();
	// Without its vertex program the engine would skin the "hardware" picture
	// (a model without joints has nothing to skin: the engine draws it).
	scene::IAnimatedMeshSceneNode* node =
		static_cast<scene::IAnimatedMeshSceneNode*>(smgr->getSceneNodeFromType(scene::ESNT_ANIMATED_MESH));
	scene::ISkinnedMesh* skinned = hwskin::skinnedMeshOf(node->getMesh());
	const bool hasJoints = skinned && skinned->getJointCount() > 0;
	const SkinningMode skinning = skinningDrawn(smgr, options);
	if (hardware && hasJoints && skinning != SkinningMode::Hardware
		&& skinning != SkinningMode::HardwareDualQuaternion)
	{
		std::cerr << "skincheck: hardware skinning could not be set up: there is nothing to compare.\n";
		return 0;
	}
	if (hardware)
	{
		drawn.DualQuaternion = skinning == SkinningMode::HardwareDualQuaternion;
		drawn.PaletteJoints = paletteSize(device->getVideoDriver(),
			drawn.DualQuaternion ? DualQuaternionJointRows : AffineJointRows);
	}
	if (picture.Mode == SkinningMode::Engine)
		drawn.Report = reportOf(smgr->getMesh(check.Model.c_str()));
	// Framed by the box the engine's skinning gives the character at the
	// frame drawn, the same in every mode.
	Framing framing = demo.framing();
	if (hasJoints)
	{
		const f32 start = f32(node->getStartFrame());
		framing = framingFor(skinnedBoxAt(skinned, start + (f32(node->getEndFrame()) - start) * progress));
		skinned->setHardwareSkinning(picture.Mode != SkinningMode::Engine);
	}
	if (picture.Reference)
		showSkinnedByReference(smgr, picture.Reference, progress);
	holdCameraOverCrowd(smgr->getActiveCamera(), one, framing);
	return drawStill(device, 0, false, progress);
}

// The frames of the model's animation.
u32 frameCountOf(const std::string& model)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh(model.c_str());
	const u32 frames = mesh ? mesh->getFrameCount() : 0;
	device->drop();
	return frames;
}

// "png", or "bmp" where the engine was built without its PNG writer.
std::string pictureExtension(video::IVideoDriver* driver)
{
	for (u32 w = 0; w < driver->getImageWriterCount(); ++w)
		if (driver->getImageWriter(w)->isAWriteableFileExtension("picture.png"))
			return "png";
	return "bmp";
}

bool writePicture(video::IVideoDriver* driver, video::IImage* image, const std::filesystem::path& file)
{
	if (driver->writeImageToFile(image, file.string().c_str()))
		return true;
	std::cerr << "skincheck: cannot write " << file.string() << "\n";
	return false;
}
} // namespace

int main(int argc, char** argv)
{
	hwskin::keepHeapResident();
	const int probed = hwskin::runProbeIfAsked(argc, argv);
	if (probed >= 0)
		return probed;
	Check check;
	if (!readArguments(argc, argv, check))
	{
		std::cerr << Usage;
		return 2;
	}
	if (check.DriverKey == '1' && !IrrlichtDevice::isDriverSupported(video::EDT_DIRECT3D9))
	{
		std::cerr << "skincheck: Direct3D 9 is not available: this build of the engine has no Direct3D 9 driver.\n";
		return 2;
	}
	// The model's clean copy is loaded in place of the file.
	const std::string named = check.Model;
	hwskin::CopyFolder copies;
	check.Model = hwskin::cleanCopy(named, check.Animation, copies, std::cerr);
	if (check.Model.empty())
		return 2;
	check.ModelName = std::filesystem::absolute(named).string();
	// The vertex programs stand beside the program: run there, with the
	// pictures where the user named them.
	check.Out = std::filesystem::absolute(check.Out).string();
	std::error_code error;
	std::filesystem::current_path(std::filesystem::path(thisProgram()).parent_path(), error);
	const u32 frames = frameCountOf(check.Model);
	const double lastFrame = frames > 1 ? frames - 1 : 0;
	if (check.FrameGiven && check.Frame > lastFrame)
	{
		std::cerr << "skincheck: frame " << check.Frame << " is beyond the animation of \"" << named
			<< "\", frames 0 to " << lastFrame << ".\n";
		return 2;
	}
	const double frame = check.FrameGiven ? check.Frame : lastFrame / 3;
	const f32 progress = lastFrame > 0 ? f32(frame / lastFrame) : 0.f;

	// Each picture in a device of its own: hardware skinning repacks the
	// mesh. The dual quaternion reference only when hardware skinning blends
	// that way.
	video::IImage* pictures[4] = {};
	Drawn drawn;
	bool allDrawn = true;
	int count = 3;
	for (int m = 0; m < count && allDrawn; ++m)
	{
		pictures[m] = drawCharacter(check, Pictures[m], progress, drawn);
		allDrawn = pictures[m] != 0;
		count = drawn.DualQuaternion ? 4 : 3;
	}
	// Hardware skinning is judged against the picture of its own blend.
	video::IImage* reference = pictures[drawn.DualQuaternion ? 3 : 1];
	int exitCode = 2;
	if (allDrawn)
	{
		IrrlichtDevice* writer = createDevice(video::EDT_NULL);
		video::IVideoDriver* driver = writer->getVideoDriver();
		const std::filesystem::path out = check.Out;
		std::filesystem::create_directories(out, error);
		video::IImage* sheet = sideBySide(driver, pictures[0], reference, pictures[2]);
		const std::string extension = "." + pictureExtension(driver);
		bool written = writePicture(driver, sheet, out / ("compare" + extension));
		sheet->drop();
		for (int m = 0; m < count; ++m)
			written = writePicture(driver, pictures[m], out / (Pictures[m].Name + extension)) && written;
		writer->drop();

		const Comparison comparison = compare(pictures[0], reference);
		std::cout << "Model: " << named << "\n";
		printReport(drawn.Report, drawn.PaletteJoints, std::cout);
		std::cout << "Frame: " << frame << " of 0 to " << lastFrame << ", lighting "
			<< (check.LightingKey == '1' ? "on" : "off") << "\n"
			<< "Pictures: " << check.Out << "/hardware" << extension << ", engine" << extension << ", none"
			<< extension << (drawn.DualQuaternion ? ", " + std::string(DualQuaternionReference.Name) + extension : "")
			<< "; side by side: compare" << extension << "\n";
		const double percent = 100.0 * comparison.share();
		std::cout << std::fixed << std::setprecision(2);
		if (comparison.CharacterPixels == 0)
		{
			std::cout << "The character is not in the picture: there is nothing to compare.\n";
			exitCode = 1;
		}
		else if (drawn.DualQuaternion)
		{
			std::cout << "Hardware skinning's dual quaternion blend and the engine's linear blend differ on "
				<< 100.0 * compare(pictures[0], pictures[1]).share() << "% of the character's pixels.\n"
				<< "Hardware skinning and the dual quaternion reference (" << DualQuaternionReference.Name
				<< extension << ", skinned on the CPU) differ on " << percent << "% of the character's pixels";
			const bool right = comparison.share() < AllowedShare;
			std::cout << (right ? ": hardware skinning blends it as dual quaternions should.\n"
								: ", over 1%: hardware skinning does not blend this character as dual quaternions "
								  "should.\n");
			exitCode = right ? 0 : 1;
		}
		else if (comparison.share() < AllowedShare)
		{
			std::cout << "Hardware and engine differ on " << percent << "% of the character's pixels: "
				"hardware skinning draws it as the engine does.\n";
			exitCode = 0;
		}
		else
		{
			std::cout << "Hardware and engine differ on " << percent << "% of the character's pixels, over 1%: "
				"hardware skinning does not draw this character as the engine does.\n";
			exitCode = 1;
		}
		if (!written)
			exitCode = 2;
	}
	for (video::IImage* picture : pictures)
		if (picture)
			picture->drop();
	return exitCode;
}
