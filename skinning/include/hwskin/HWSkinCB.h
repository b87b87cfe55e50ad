// The demo's skinning callback: one Skinning object for the whole program,
// reached through HWSkinCB::instance(), which reads the vertex programs from
// the working directory and says on the console what attaching did. A game
// makes a Skinning object of its own for each device (<hwskin/Skinning.h>).
#pragma once

#include <hwskin/Skinning.h>

class HWSkinCB : public hwskin::Skinning
{
public:
	// The program's one callback object, made on first use and never released.
	static HWSkinCB* instance();

	// Separate objects are for tests; the program uses instance().
	HWSkinCB();

	// Attaches the node (see Skinning::attach) in the device's scene; a
	// device other than the last one's starts afresh, forgetting the models
	// of the last. An updateInterval of 0 keeps the current palette
	// interval. Prints the joint-count line on standard output when it
	// prepares a model, and the result's notes on standard error.
	void attachToNode(irr::IrrlichtDevice* device, irr::scene::IAnimatedMeshSceneNode* node,
		irr::u32 updateInterval);

	// The settings for the models prepared from then on: the most joints a
	// palette holds (0: as many as the renderer's constants hold), and the
	// blend.
	void limitPalette(irr::u32 joints) { Options.PaletteLimit = joints; }
	void blendDualQuaternions(bool dualQuaternion)
	{
		Options.Blending = dualQuaternion ? hwskin::Blend::DualQuaternion : hwskin::Blend::Linear;
	}

	// The least real time between two readings of an in-step crowd's pose
	// (see SkinningOptions::UpdateInterval), from the next draw on.
	void setPaletteInterval(irr::u32 milliseconds) { Options.UpdateInterval = milliseconds; }

	// Whether the vertex program blends the model of the node attached last
	// as dual quaternions.
	bool blendsDualQuaternions() const { return LastBlendsDualQuaternions; }

private:
	// Whether `device` is the one served, not one made at its address since.
	bool serves(irr::IrrlichtDevice* device) const;

	irr::IrrlichtDevice* LastDevice;
	irr::u32 DeviceNumber; // the mark of the device served
	bool LastBlendsDualQuaternions;
};
