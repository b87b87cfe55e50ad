/*
 * Turns the flat node list of a glTF model into a parent table, local and global matrices, and a
 * list of the scene's nodes with parents ahead of children. readNodeTree works in passes that must
 * keep their order: links and transforms are checked first, then a breadth-first walk proves the
 * graph a forest, and after that the scene's nodes are marked and their global matrices multiplied
 * down from the roots.
 */
#include "GltfNodes.h"

#include "GltfSpace.h"

#include <cmath>

using namespace irr;

namespace hwskin
{
namespace
{
// The node's own pose, or its matrix: a node has one or the other.
bool readTransform(const tinygltf::Node& node, NodePose& pose, core::matrix4& local)
{
	const auto finite = [](const std::vector<double>& values) {
		for (double value : values)
			if (!std::isfinite(value))
				return false;
		return true;
	};
	if (!finite(node.matrix) || !finite(node.translation) || !finite(node.rotation) || !finite(node.scale))
		return false;
	// With a matrix the pose is left untouched, so the node's Rest entry keeps its default values
	// and only Local describes it.
	if (node.matrix.size() == 16)
	{
		local = engineMatrix(node.matrix.data());
		return true;
	}
	const auto copy = [](const std::vector<double>& from, f32* to, size_t size) {
		// A property of any other length, such as one the file leaves out, keeps the pose's
		// default.
		if (from.size() == size)
			for (size_t i = 0; i < size; ++i)
				to[i] = f32(from[i]);
	};
	copy(node.translation, pose.Translation, 3);
	copy(node.rotation, pose.Rotation, 4);
	copy(node.scale, pose.Scale, 3);
	local = engineTransform(pose);
	return true;
}
} // namespace

bool readNodeTree(const tinygltf::Model& model, NodeTree& tree, std::string& problem)
{
	const size_t count = model.nodes.size();
	if (count > MaxNodes)
	{
		problem = "it has " + std::to_string(count) + " nodes, more than the loader takes ("
			+ std::to_string(MaxNodes) + ")";
		return false;
	}
	tree = NodeTree();
	tree.Parent.assign(count, -1);
	tree.Rest.resize(count);
	tree.Local.resize(count);
	tree.Global.resize(count);
	for (size_t n = 0; n < count; ++n)
	{
		if (!readTransform(model.nodes[n], tree.Rest[n], tree.Local[n]))
		{
			problem = "node " + std::to_string(n) + " has a transform that is not a number";
			return false;
		}
		for (int child : model.nodes[n].children)
		{
			if (child < 0 || size_t(child) >= count)
			{
				problem = "node " + std::to_string(n) + " names a child that does not exist";
				return false;
			}
			// This also catches a child listed twice by one node. The walk below relies on it:
			// with a single parent each, no node can enter the order twice.
			if (tree.Parent[size_t(child)] >= 0 || size_t(child) == n)
			{
				problem = "node " + std::to_string(child) + " is the child of two nodes, or of itself";
				return false;
			}
			tree.Parent[size_t(child)] = int(n);
		}
	}

	// Breadth first from every node without a parent, parents before
	// children. With one parent each, the nodes of a cycle are never reached.
	std::vector<int> order;
	for (size_t n = 0; n < count; ++n)
		if (tree.Parent[n] < 0)
			order.push_back(int(n));
	std::vector<size_t> depth(count, 1);
	for (size_t i = 0; i < order.size(); ++i)
		for (int child : model.nodes[size_t(order[i])].children)
		{
			depth[size_t(child)] = depth[size_t(order[i])] + 1;
			if (depth[size_t(child)] > MaxNodeDepth)
			{
				problem = "its nodes nest deeper than " + std::to_string(MaxNodeDepth) + " levels";
				return false;
			}
			order.push_back(child);
		}
	// If nodes 0 and 1 name each other as children, both have parents, neither starts the walk,
	// and the order holds 0 of 2 nodes.
	if (order.size() != count)
	{
		problem = "its node graph has a cycle";
		return false;
	}

	// The scene's nodes: those under its roots (all nodes without a scene).
	std::vector<bool> inScene(count, model.scenes.empty());
	if (!model.scenes.empty())
	{
		const size_t scene = model.defaultScene >= 0 && size_t(model.defaultScene) < model.scenes.size()
			? size_t(model.defaultScene) : 0;
		for (int root : model.scenes[scene].nodes)
		{
			if (root < 0 || size_t(root) >= count || tree.Parent[size_t(root)] >= 0)
			{
				problem = "the scene names node " + std::to_string(root) + ", which is not a root node";
				return false;
			}
			inScene[size_t(root)] = true;
		}
	}
	for (int node : order)
	{
		const size_t n = size_t(node);
		const int parent = tree.Parent[n];
		if (parent >= 0)
			inScene[n] = inScene[size_t(parent)];
		if (!inScene[n])
			continue;
		// The parent's global matrix is ready because the order puts parents first. Nodes outside
		// the scene are skipped and keep the identity here.
		tree.Global[n] = parent < 0 ? tree.Local[n] : tree.Global[size_t(parent)] * tree.Local[n];
		tree.Order.push_back(node);
	}
	return true;
}
} // namespace hwskin
