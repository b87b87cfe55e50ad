/*
 * One shared instance serves whichever device the caller passes. attachToNode first checks whether
 * the device is the one last served, moves the skinning over and marks the device if not, then
 * attaches the node and prints what the result reports.
 */
#include <hwskin/HWSkinCB.h>

#include <cstdio>

using namespace irr;

namespace
{
HWSkinCB* SharedInstance = 0;
const c8* const DeviceMark = "HWSkinCB device";

void printNote(const std::string& note)
{
	fprintf(stderr, "%s\n", note.c_str());
}

hwskin::SkinningOptions demoOptions()
{
	hwskin::SkinningOptions options;
	options.UpdateInterval = 0;
	options.ProgramFolder = ".";
	options.Report = printNote;
	return options;
}
} // namespace

HWSkinCB* HWSkinCB::instance()
{
	if (!SharedInstance)
		SharedInstance = new HWSkinCB();
	return SharedInstance;
}

HWSkinCB::HWSkinCB()
	: Skinning(0, demoOptions()), LastDevice(0), DeviceNumber(0), LastBlendsDualQuaternions(false)
{
}

bool HWSkinCB::serves(IrrlichtDevice* device) const
{
	if (device != LastDevice)
		return false;
	// A null device has no scene manager to carry a mark, so a repeated null counts as the same
	// device.
	if (!device)
		return true;
	io::IAttributes* parameters = device->getSceneManager()->getParameters();
	return parameters->existsAttribute(DeviceMark) && parameters->getAttributeAsInt(DeviceMark) == s32(DeviceNumber);
}

void HWSkinCB::attachToNode(IrrlichtDevice* device, scene::IAnimatedMeshSceneNode* node, u32 updateInterval)
{
	// Zero keeps the interval already in Options; another value stays there for later calls too.
	if (updateInterval != 0)
		Options.UpdateInterval = updateInterval;
	if (!serves(device))
	{
		// The number grows before it is stored, so the first marked device gets 1 and DeviceNumber
		// still equals the mark that serves compares.
		moveTo(device);
		// A device made after the last one went may take its address: the
		// device is marked with a number of its own, which goes with it.
		if (device)
			device->getSceneManager()->getParameters()->setAttribute(DeviceMark, s32(++DeviceNumber));
	}
	LastDevice = device;
	const hwskin::AttachResult result = attach(node);
	LastBlendsDualQuaternions = result.hardware() && result.Blending == hwskin::Blend::DualQuaternion;
	if (result.Prepared)
	{
		printf("Joint Num: %u, current limit is %u joints.\n", result.Joints, result.PaletteSize);
		fflush(stdout);
	}
	for (const std::string& note : result.Notes)
		printNote(note);
}
