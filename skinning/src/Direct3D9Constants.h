// The constants of the Direct3D 9 vertex programs. The HLSL program
// (HWSkin.hlsl) finds them by name; its vs.2.0 assembly twin (HWSkin.vsh),
// built where the HLSL compiler fails, reads them from fixed registers of
// four floats. Both light as the fixed-function pipeline does.
#pragma once

#include <irrlicht.h>

namespace hwskin
{
struct Direct3D9Constant
{
	const char* Name;
	irr::u32 Register;  // the first
	irr::u32 Registers; // how many
};

const Direct3D9Constant WorldViewProjConstant = { "mWorldViewProj", 0, 4 };
const Direct3D9Constant WorldConstant = { "mWorld", 4, 4 };

// With lighting: eight lights, zeros and out of range where the driver has
// fewer; Direct3D 9 cuts a light off beyond its range.
const irr::u32 Direct3D9Lights = 8;
// Position (x, y, z, unused).
const Direct3D9Constant LightPositionConstant = { "lightPosArray", 8, Direct3D9Lights };
// Diffuse colour (r, g, b, a).
const Direct3D9Constant LightColourConstant = { "lightColorArray", 16, Direct3D9Lights };
// Constant, linear and quadratic attenuation, and range.
const Direct3D9Constant LightAttenuationConstant = { "lightAttenuationArray", 24, Direct3D9Lights };
// The light's ambient colour times the material's.
const Direct3D9Constant LightAmbientConstant = { "lightAmbientArray", 32, Direct3D9Lights };
// The material's emissive colour plus its ambient colour times the scene's.
const Direct3D9Constant SceneColourConstant = { "sceneColour", 40, 1 };

// Registers 41 to 43 hold the assembly program's literal numbers;
// the HLSL compiler places its own (at most four) where it finds room.
const irr::u32 Direct3D9LiteralRegisters = 4;

// The joint palette, to the end of the 256 registers.
const Direct3D9Constant PaletteConstant = { "JointTransform", 44, 0 };
} // namespace hwskin
