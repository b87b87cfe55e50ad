#include "JointPalette.h"

#include "Direct3D9Constants.h"

#ifdef _WIN32
#include <windows.h> // the OpenGL header of Windows needs it first
#endif
#include <GL/gl.h>

// Windows' OpenGL header stops at OpenGL 1.1.
#ifndef GL_MAX_VERTEX_UNIFORM_COMPONENTS
#define GL_MAX_VERTEX_UNIFORM_COMPONENTS 0x8B4A
#endif

using namespace irr;

namespace hwskin
{
namespace
{
// vs_2_0: 256 registers, of which the transforms and the lighting take those
// up to the scene colour, and the literal numbers up to 4.
const u32 Direct3D9Registers = 256;
const u32 Direct3D9Reserved = SceneColourConstant.Register + SceneColourConstant.Registers
	+ Direct3D9LiteralRegisters;

// OpenGL: the built-in transforms and light state that the programs read and
// their literal numbers stay within 32 vectors. Every OpenGL 2.0 driver has
// at least 512 components, which is taken when the driver does not answer.
const u32 OpenGLReserved = 32;
const GLint OpenGLLeastComponents = 512;
} // namespace

u32 jointsFitting(u32 vectors, u32 reserved, u32 rowsPerJoint)
{
	const u32 joints = vectors > reserved ? (vectors - reserved) / rowsPerJoint : 0;
	return core::min_(joints, MaxChannelJoint);
}

u32 openGLPaletteSize(u32 uniformComponents, u32 rowsPerJoint)
{
	return jointsFitting(uniformComponents / 4, OpenGLReserved, rowsPerJoint);
}

u32 direct3D9PaletteSize(u32 rowsPerJoint)
{
	return jointsFitting(Direct3D9Registers, Direct3D9Reserved, rowsPerJoint);
}

u32 paletteSize(video::IVideoDriver* driver, u32 rowsPerJoint, u32 otherVectors)
{
	if (driver->getDriverType() != video::EDT_OPENGL)
		return direct3D9PaletteSize(rowsPerJoint);
	GLint components = 0;
	glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &components);
	const u32 available = u32(core::max_(components, OpenGLLeastComponents));
	return openGLPaletteSize(available > 4 * otherVectors ? available - 4 * otherVectors : 0, rowsPerJoint);
}

std::string withPaletteSize(const std::string& program, u32 joints, const std::vector<const char*>& switches)
{
	std::string define = "#define MaxJoints " + std::to_string(joints) + "\n";
	for (const char* name : switches)
		define += std::string("#define ") + name + " 1\n";
	if (program.compare(0, 8, "#version") != 0)
		return define + "#line 1\n" + program;
	const size_t secondLine = program.find('\n') + 1;
	if (secondLine == 0)
		return program + "\n" + define;
	return program.substr(0, secondLine) + define + "#line 2\n" + program.substr(secondLine);
}
} // namespace hwskin
