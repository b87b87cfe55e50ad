// The vertex program a model is skinned by: chosen by renderer, blend and
// lighting, given its palette size, and built as a shader material.
#pragma once

#include <irrlicht.h>

#include <string>
#include <vector>

namespace hwskin
{
struct SkinnedModelSetup;

// Builds the skinning material for a model set up as `setup` (its blend and
// lighting) with a palette of `paletteSize` joints: OpenGL's GLSL program, or
// Direct3D 9's HLSL program and, where that cannot be built and the blend is
// linear, its assembly twin (setup.AssemblyProgram then says so). The
// programs are the library's own, or read from `folder` when it is not
// empty. The material calls `callback` with `userData`. Returns the material
// type, or -1; each program that could not be used adds a note saying why,
// and what happens instead.
irr::s32 buildSkinningMaterial(irr::IrrlichtDevice* device, const irr::io::path& folder, irr::u32 paletteSize,
	SkinnedModelSetup& setup, irr::video::IShaderConstantSetCallBack* callback, irr::s32 userData,
	std::vector<std::string>& notes);
} // namespace hwskin
