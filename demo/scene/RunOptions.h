// What the user chose for a crowd scene: the three answers of the start-up
// dialogue and the scene's options. The demo, the benchmark and skincheck fill
// it; how the demo reads it from the user is the command line's business.
#pragma once

#include <string>
#include <vector>

// The three answers of the start-up dialogue, each the single character typed;
// the zero character where no answer came. Then the command line's choice.
struct RunOptions
{
	char DriverKey = 0;   // '1' Direct3D 9, anything else OpenGL
	char SkinningKey = 0; // '1' hardware, '2' engine with a caption note, '3' none, else engine
	char LightingKey = 0; // '1' lighting on, anything else off
	bool OutOfStep = false; // every character at its own point of the walk
	// The character model files, one a column of the crowd in turn; none:
	// dwarf.x in the working directory.
	std::vector<std::string> Models = {};
	bool DualQuaternion = false; // hardware skinning blends the joints as dual quaternions
	std::string Animation = ""; // the clip a model plays (a glTF animation, a .x AnimationSet); empty: its first
	// What messages call the models: the files the user named; empty: Models.
	std::vector<std::string> ModelNames = {};
	bool Shadows = false; // a ground, and the characters' stencil shadows from one light
	bool LevelsOfDetail = false; // each character drawn at a level of detail chosen by its size on the screen
	// Each column does something else with the model's clips (see Acting.h);
	// without a model, the acting dwarf is the crowd.
	bool Acting = false;
	bool Morphs = true; // the characters morph as their model's targets and animation say
};
