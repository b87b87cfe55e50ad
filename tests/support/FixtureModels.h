// Fixture models for the tests, written with the project's .x writer.
#pragma once

#include "XFile.h"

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

// The swaying tube character (tools/figure) of the given height, as .x text.
std::string figureModel(float height, const std::string& textureFile = "");
