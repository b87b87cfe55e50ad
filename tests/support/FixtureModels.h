// Fixture models for the tests, written with the project's .x writer.
#pragma once

#include "XFile.h"

#include <filesystem>
#include <string>

// Adds a box to mesh: its eight corners from (x, y, z) and its twelve
// triangles, facing out.
void addBox(xfile::Mesh& mesh, float x, float y, float z, float size);

// A static model: one box with no frames and no skin.
std::string staticModel();

// A skinned model of `jointCount` frames, each moving a small box of its own
// with the given weight on each corner; animated, each joint lifts its box
// and brings it down again.
std::string boxJointsModel(int jointCount, bool animated = false, float weight = 1.f);

// A box pulled by six joints, a sixth each: the vertex program keeps four of
// them. Animated, the last two lift it by twice its size and bring it down
// again, so the engine's skinning lifts it by two thirds of its size and
// the vertex program's not at all.
std::string sixJointBoxModel();

// The swaying tube character (tools/figure) of the given height, as .x text.
std::string figureModel(float height, const std::string& textureFile = "");

// The figure of height 60 glowing dark violet (its material's emissive
// colour), which lighting adds to the lights' colours.
std::string glowingFigureModel();

// The figure of height 60 with one number damaged, on which the engine's .x
// loader crashes: its first face's third corner 99999999, the fractional
// digits of its first vertex -1, or its vertex count 4000000000.
std::string faceIndexHugeFigure();
std::string vertexDigitsChangedFigure();
std::string vertexCountHugeFigure();

// The figure of height 60 with its first weight, or the first coordinate of
// its first vertex, 1e50, which the engine reads as infinite: it loads, and
// no clean copy can be made of it.
std::string weightInfiniteFigure();
std::string positionInfiniteFigure();

// The figure of height 60 with a vertex count of 100 million: the engine's
// .x loader asks for 3.6 GB before it finds that the file holds far fewer.
std::string vertexCountLargeFigure();

// The tube figure as glTF text, written twice: `opaque` as it is, and
// `fading` with its lower half's vertices at alpha 0.3 and its material
// blended (alphaMode BLEND, no texture: by the vertices' alpha).
void writeFadingFigureGltf(const std::filesystem::path& opaque, const std::filesystem::path& fading);
