// The node hierarchy of a glTF scene, checked to be a forest of sane depth,
// with each node's transform in the engine's coordinate system.
#pragma once

#include "GltfAnimation.h"

#include <irrlicht.h>
#include <tiny_gltf.h>

#include <string>
#include <vector>

namespace hwskin
{
// The most nodes, and the deepest chain of them, the loader takes: the
// engine walks its joints recursively, and compares every pair of them.
const size_t MaxNodes = 4096;
const size_t MaxNodeDepth = 256;

struct NodeTree
{
	std::vector<int> Parent; // per node; -1 for a root
	std::vector<int> Order;  // the scene's nodes, every parent before its children
	std::vector<NodePose> Rest;               // per node: its own translation, rotation and scale
	std::vector<irr::core::matrix4> Local;   // per node: relative to its parent
	std::vector<irr::core::matrix4> Global;  // per node: in the model
};

// Reads the hierarchy of the model's scene (the default one, or the first;
// all root nodes when there is none). False, with what is wrong in `problem`,
// for children that do not exist, a node with two parents, a cycle, or too
// many or too deep nodes.
bool readNodeTree(const tinygltf::Model& model, NodeTree& tree, std::string& problem);
} // namespace hwskin
