// Characters that morph: each node showing a model with morph targets gets
// weights of its own, which its frame of the model's animation drives and a
// game sets by target. Once a weight of such a node moves a vertex, the node
// holds its own copy of the mesh's vertices, which the library morphs on the
// CPU when its weights change; the engine then skins the morphed vertices
// (or, where it leaves the mesh at its bind pose, shows the morphed bind
// pose). Until then it draws the model's mesh, as a node without targets
// does.
//
//   hwskin::MorphList morphs;
//   scene::IAnimatedMesh* mesh = hwskin::loadModel(device, copy, &why, &clips, &morphs);
//   scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(mesh);
//   hwskin::MorphWeights* face = hwskin::addMorphs(node, morphs);
//   face->set("Smile", 1);
#pragma once

#include <hwskin/MorphWeights.h>
#include <hwskin/Morphs.h>

#include <irrlicht.h>

namespace hwskin
{
// Gives the node (showing the skinned mesh the parts are of) its own morphs,
// and returns its weights, which the node holds. The node gets its own copy
// of the mesh as its weights first move a vertex (its materials, frames,
// speed, the pose a clip player gives its joints and its shadow kept); call
// it before attaching the node for hardware skinning or giving it a clip
// player. Its clones get their own weights (as set at the clone) and, from
// their first animation on (or drawnMeshOf), the mesh they draw. Null, and
// nothing done, for no parts or a node that does not show a skinned mesh.
MorphWeights* addMorphs(irr::scene::IAnimatedMeshSceneNode* node, const MorphList& parts);

// The node's weights, or null when it has no morphs.
MorphWeights* morphsOf(irr::scene::ISceneNode* node);

// The model's mesh the node morphs a copy of, or null when it has no morphs.
irr::scene::IAnimatedMesh* morphedModelOf(irr::scene::ISceneNode* node);

// Morphs the node now, as its weights are: its animator does so as each
// frame starts; a clip player that has just played its frames, at once.
void updateMorphs(irr::scene::IAnimatedMeshSceneNode* node);

// The mesh the node draws from now on: its own copy where it morphs on the
// CPU (made now if its weights have moved no vertex yet), else the mesh it
// shows.
irr::scene::IAnimatedMesh* drawnMeshOf(irr::scene::IAnimatedMeshSceneNode* node);

// For a vertex program that morphs (the hardware skinning's, on OpenGL):
// with `inProgram`, the node and its clones from then on show the model's
// mesh, and their weights follow their frames as before (MorphWeights::
// current), but nothing is morphed on the CPU; without, the CPU morphs them
// again. Returns the model's mesh, or null when the node has no morphs.
irr::scene::ISkinnedMesh* morphInVertexProgram(irr::scene::IAnimatedMeshSceneNode* node, bool inProgram);
} // namespace hwskin
