// skincheck: does hardware skinning draw my character right?
//
// Draws one character of a model, held still at one frame, with hardware
// skinning, the engine's skinning and none, in the demo's own scene framed by
// the model's size; saves the pictures and reports the model's skin and the
// share of the character's pixels where hardware and engine differ. With
// --dual-quaternion, hardware skinning is judged against the model skinned
// as dual quaternions on the CPU instead. With --resize, each device then
// draws the character again after its screen is resized, and back.

#include "AnimatedBounds.h"
#include "ChildProcess.h"
#include "Comparison.h"
#include "Demo.h"
#include <hwskin/Heap.h>
#include <hwskin/HWSkinCB.h>
#include <hwskin/Morphing.h>
#include "JointPalette.h"
#include <hwskin/SafeLoad.h>
#include "SkinReport.h"
#include "SkinningMode.h"
#include "SkinningReference.h"
#include "StillFrame.h"

#include <algorithm>
#include <cctype>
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
	"                [--animation NAME] [--resize WxH] [--out DIR]\n"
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
	"--animation NAME checks only the clip so named (a glTF animation or a .x\n"
	"AnimationSet); without it a model of several clips has each checked in turn,\n"
	"its pictures in DIR/CLIP/, and the exit code is the worst. F counts the\n"
	"frames of a clip, from 0.\n"
	"--resize WxH (at most the window's 640x480) then resizes the screen of the same\n"
	"device to W by H while the character is shown, as a game does when its window\n"
	"is resized (Direct3D 9 resets its device), draws the pictures again into\n"
	"DIR/resized/, resizes back and draws them into DIR/back/. It reports how far\n"
	"hardware skinning differs from its reference after the resize, how far its\n"
	"picture back at the window's size differs from its first one, and the frames\n"
	"after the resize that the engine skinned instead of the vertex program; exit\n"
	"code 1 when either share is 1% or more, or any frame was.\n";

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
const int PictureCount = 4;

// The sizes each device draws at, in turn: the window's, and with --resize
// the size asked and the window's again, each into a folder of its own.
enum Stage { AtWindowSize, Resized, Back, StageCount };
const char* const StageFolders[StageCount] = { "", "resized", "back" };

// Every picture drawn, by mode (as Pictures) and stage.
struct Stills
{
	video::IImage* Of[PictureCount][StageCount] = {};

	Stills() = default;
	Stills(const Stills&) = delete;
	Stills& operator=(const Stills&) = delete;
	~Stills()
	{
		for (auto& mode : Of)
			for (video::IImage* picture : mode)
				if (picture)
					picture->drop();
	}
};

// Hardware skinning reads a still character's pose no more after the first
// pictures, as in a game whose frames come faster than the palette interval:
// a picture after a resize shows the palette the library loaded then.
const u32 HeldPalette = ~0u;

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
	core::dimension2du Resize; // none when 0 by 0

	bool resizes() const { return Resize.Width > 0; }
};

// What drawing the modes tells of the model: the report of the model as the
// engine loads it, and hardware skinning's palette size and blend.
struct Drawn
{
	SkinReport Report;
	u32 PaletteJoints = 0;
	bool DualQuaternion = false;
	// Frames after the resize that the engine skinned instead of the vertex
	// program.
	u32 FallbackFrames = 0;
};

// "WxH" within the window; false for anything else.
bool readSize(const char* text, core::dimension2du& size)
{
	char* end = 0;
	const unsigned long width = isdigit(text[0]) ? strtoul(text, &end, 10) : 0;
	if (width == 0 || *end != 'x' || !isdigit(end[1]))
		return false;
	const unsigned long height = strtoul(end + 1, &end, 10);
	if (*end || height == 0 || width > WindowSize.Width || height > WindowSize.Height)
		return false;
	size = core::dimension2du(u32(width), u32(height));
	return true;
}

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
		else if (argument == "--resize" && hasValue)
		{
			if (!readSize(argv[++i], check.Resize))
				return false;
		}
		else if (argument == "--out" && hasValue)
			check.Out = argv[++i];
		else if (argument.compare(0, 1, "-") == 0 || !check.Model.empty())
			return false;
		else
			check.Model = argument;
	}
	return !check.Model.empty();
}

// Counts the frames drawn while the engine, not the vertex program, skins
// the node: its model was handed back to the engine.
class FallbackCounter : public scene::ISceneNodeAnimator
{
public:
	void animateNode(scene::ISceneNode* node, u32) override
	{
		if (!HWSkinCB::instance()->status(static_cast<scene::IAnimatedMeshSceneNode*>(node)).hardware())
			++Frames;
	}
	scene::ISceneNodeAnimator* createClone(scene::ISceneNode*, scene::ISceneManager*) override { return 0; }

	u32 Frames = 0;
};

// Resizes the screen as a game does when its window is resized (Direct3D 9
// resets its device), the camera's aspect following, and draws the
// character still again.
video::IImage* drawResized(IrrlichtDevice* device, const core::dimension2du& size, f32 progress)
{
	device->getVideoDriver()->OnResize(size);
	device->getSceneManager()->getActiveCamera()->setAspectRatio(f32(size.Width) / f32(size.Height));
	return drawStill(device, 0, false, progress);
}

// The character after its first picture: resized, then back at the window's
// size, counting the frames the engine skins it in when `hardware`. False
// when a picture cannot be read.
bool drawAfterResizes(IrrlichtDevice* device, scene::IAnimatedMeshSceneNode* node, const Check& check,
	bool hardware, f32 progress, video::IImage* (&stills)[StageCount], Drawn& drawn)
{
	FallbackCounter* counter = hardware ? new FallbackCounter : 0;
	if (counter)
	{
		node->addAnimator(counter);
		counter->drop();
		HWSkinCB::instance()->setPaletteInterval(HeldPalette);
	}
	const core::dimension2du window = device->getVideoDriver()->getScreenSize();
	stills[Resized] = drawResized(device, check.Resize, progress);
	stills[Back] = stills[Resized] ? drawResized(device, window, progress) : 0;
	if (counter)
		drawn.FallbackFrames = counter->Frames;
	return stills[Back] != 0;
}

// One character drawn as one picture, `progress` of the way through its
// animation, and with --resize as two more after resizes (see Stage); false,
// with a message, when they cannot be. The engine's mode reads the report of
// the model as loaded, the hardware mode the palette size and the blend.
bool drawCharacter(const Check& check, const Picture& picture, f32 progress, Drawn& drawn,
	video::IImage* (&stills)[StageCount])
{
	const bool hardware = picture.Mode == SkinningMode::Hardware;
	RunOptions options = askingFor(hardware && check.DualQuaternion ? SkinningMode::HardwareDualQuaternion
		: picture.Mode, { check.DriverKey, 0, check.LightingKey, false, { check.Model } });
	options.Animation = check.Animation;
	options.ModelNames = { check.ModelName };
	DemoDevice demo(options);
	IrrlichtDevice* device = demo.device();
	if (!device)
		return false;
	// The demo opens OpenGL when Direct3D 9 does not open.
	if (check.DriverKey == '1' && device->getVideoDriver()->getDriverType() != video::EDT_DIRECT3D9)
	{
		std::cerr << "skincheck: Direct3D 9 could not be opened: there is nothing to check with it.\n";
		return false;
	}
	device->getLogger()->setLogLevel(ELL_ERROR);
	// Camera and light circles start at the clock's time when they are made.
	device->getTimer()->setTime(0);
	const CrowdLayout one{ 1, 1 };
	if (!demo.buildScene(one))
		return false;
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
		std::cerr << "skincheck: hardware skinning could not be set up"
				  << (hwskin::morphsOf(node) ? " (the model morphs, which the vertex program cannot do here)" : "")
				  << ": there is nothing to compare.\n";
		return false;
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
	stills[AtWindowSize] = drawStill(device, 0, false, progress);
	if (!stills[AtWindowSize])
		return false;
	return !check.resizes() || drawAfterResizes(device, node, check, hardware && hasJoints, progress, stills, drawn);
}

// The model's clips (one, its whole timeline, for a model whose file names
// none); empty when it cannot be loaded.
hwskin::ClipList clipsOf(const std::string& model)
{
	IrrlichtDevice* device = createDevice(video::EDT_NULL);
	device->getLogger()->setLogLevel(ELL_NONE);
	hwskin::ClipList clips;
	hwskin::loadModel(device, model.c_str(), 0, &clips);
	device->drop();
	return clips;
}

// A folder name for a clip's pictures: its name, with what a file name
// should not hold replaced by "_".
std::string folderFor(const std::string& clip)
{
	std::string folder = clip.empty() ? "clip" : clip;
	for (char& c : folder)
		if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
			c = '_';
	return folder;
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

// Writes the pictures of a stage into its folder under `out`: each mode's,
// and hardware, its reference and none side by side.
bool writeStage(video::IVideoDriver* driver, const Stills& stills, Stage stage, int count, int reference,
	const std::filesystem::path& out, const std::string& extension)
{
	const std::filesystem::path folder = out / StageFolders[stage];
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	video::IImage* sheet = sideBySide(driver, stills.Of[0][stage], stills.Of[reference][stage], stills.Of[2][stage]);
	bool written = writePicture(driver, sheet, folder / ("compare" + extension));
	sheet->drop();
	for (int m = 0; m < count; ++m)
		written = writePicture(driver, stills.Of[m][stage], folder / (Pictures[m].Name + extension)) && written;
	return written;
}

// Says how hardware skinning drew after the resize and back; true when as
// before: like its reference at the new size, back at the window's size like
// its first picture, and no frame skinned by the engine. (The engine's own
// pictures back at the window's size are not judged: under Wine, its lit
// Direct3D 9 pictures come out black after the resize back.)
bool reportResize(const Check& check, const Stills& stills, const Drawn& drawn, int reference)
{
	const Comparison resized = compare(stills.Of[0][Resized], stills.Of[reference][Resized]);
	const double back = compare(stills.Of[0][Back], stills.Of[0][AtWindowSize]).share();
	const core::dimension2du window = stills.Of[0][AtWindowSize]->getDimension();
	std::cout << "Resized to " << check.Resize.Width << "x" << check.Resize.Height << " (pictures in " << check.Out
		<< "/" << StageFolders[Resized] << ", then back in " << check.Out << "/" << StageFolders[Back] << "): hardware and "
		<< Pictures[reference].Name << " differ on " << 100.0 * resized.share() << "% of the character's pixels.\n"
		<< "Back at " << window.Width << "x" << window.Height << ": hardware skinning's picture differs from its "
		"first one on " << 100.0 * back << "% of the character's pixels.\n"
		<< "Frames after the resize that the engine skinned instead of the vertex program: " << drawn.FallbackFrames
		<< "\n";
	if (resized.CharacterPixels == 0)
	{
		std::cout << "The character is not in the resized pictures.\n";
		return false;
	}
	const bool right = resized.share() < AllowedShare && back < AllowedShare && drawn.FallbackFrames == 0;
	std::cout << (right ? "Hardware skinning draws it after the resize as before.\n"
						: "Hardware skinning does not draw it after the resize as before.\n");
	return right;
}
} // namespace

// Checks the clip `check.Animation` names (the model's first when none):
// its pictures in check.Out; the exit code.
int checkClip(const Check& check, const std::string& named, const hwskin::Clip& clip)
{
	const double lastFrame = clip.Last - clip.First;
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
	Stills stills;
	Drawn drawn;
	bool allDrawn = true;
	int count = 3;
	for (int m = 0; m < count && allDrawn; ++m)
	{
		allDrawn = drawCharacter(check, Pictures[m], progress, drawn, stills.Of[m]);
		count = drawn.DualQuaternion ? 4 : 3;
	}
	// Hardware skinning is judged against the picture of its own blend.
	const int referenceMode = drawn.DualQuaternion ? 3 : 1;
	int exitCode = 2;
	if (allDrawn)
	{
		IrrlichtDevice* writer = createDevice(video::EDT_NULL);
		video::IVideoDriver* driver = writer->getVideoDriver();
		const std::string extension = "." + pictureExtension(driver);
		bool written = true;
		for (int stage = 0; stage < (check.resizes() ? StageCount : 1); ++stage)
			written = writeStage(driver, stills, Stage(stage), count, referenceMode, check.Out, extension) && written;
		writer->drop();

		video::IImage* hardware = stills.Of[0][AtWindowSize];
		const Comparison comparison = compare(hardware, stills.Of[referenceMode][AtWindowSize]);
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
				<< 100.0 * compare(hardware, stills.Of[1][AtWindowSize]).share() << "% of the character's pixels.\n"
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
		if (check.resizes() && !reportResize(check, stills, drawn, referenceMode) && exitCode == 0)
			exitCode = 1;
		if (!written)
			exitCode = 2;
		std::cout << std::defaultfloat << std::setprecision(6);
	}
	return exitCode;
}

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
	const hwskin::ClipList clips = clipsOf(check.Model);
	if (clips.empty())
	{
		std::cerr << "skincheck: the copy of \"" << named << "\" could not be loaded.\n";
		return 2;
	}
	// The clip --animation names, or every clip of the model in turn, each
	// with its pictures in a folder of its own.
	const hwskin::Clip* chosen = hwskin::findClip(clips, check.Animation);
	if (chosen || clips.size() == 1)
		return checkClip(check, named, chosen ? *chosen : clips.front());
	int exitCode = 0;
	for (const hwskin::Clip& clip : clips)
	{
		Check one = check;
		one.Animation = clip.Name;
		one.Out = check.Out + "/" + folderFor(clip.Name);
		std::cout << "Clip: " << clip.Name << "\n";
		exitCode = std::max(exitCode, checkClip(one, named, clip));
		std::cout << "\n";
	}
	return exitCode;
}

