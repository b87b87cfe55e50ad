// Keeps a hardware-skinned node's materials and shadow as the engine's
// skinning would have them, every frame before the node is drawn: a
// material changed after the attach (lighting, type) gets the vertex
// program that draws it so, and a shadow volume is given what poses it
// (ShadowPose.h); the skinning forgets what Direct3D 9's registers held,
// which a device reset between frames empties; and a node the program
// morphs has its own stamps in its materials (MorphStamps.h), and the
// morphing program only where its weights move the buffer. Clones of the
// node get one of their own.
#pragma once

#include <irrlicht.h>

#include <vector>

namespace hwskin
{
class Skinning;

class SkinnedNodeAnimator : public irr::scene::ISceneNodeAnimator
{
public:
	explicit SkinnedNodeAnimator(Skinning* skinning);
	~SkinnedNodeAnimator() override;

	void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
	irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
		irr::scene::ISceneManager* newManager = 0) override;

	// The node's animator of this kind, or null.
	static SkinnedNodeAnimator* of(irr::scene::ISceneNode* node);

	// The engine writes no depth for its own blending materials unless the
	// scene allows it, whatever their flag; a program's material writes as
	// its flag says. So the flag of the node's material `index` is taken off
	// while `blendsWithoutDepth`, and put back once it is not, if it was
	// taken off here.
	void followDepthWrite(irr::video::SMaterial& material, irr::u32 index, bool blendsWithoutDepth);
	// Puts back every flag taken off, for the engine's materials.
	void putDepthWritesBack(irr::scene::ISceneNode* node);

	// Puts the node's own stamps in its materials (a clone's copied ones are
	// replaced), which stand for its weights as they are now: those of this
	// frame, as the node's morph animator was added before the attach, and
	// so runs before this one. A material whose draw morphs nothing gets no
	// stamp and the program without morphs.
	void stampMorphs(irr::scene::IAnimatedMeshSceneNode* node);

private:
	Skinning* Owner; // held
	// By material: its depth-write flag was taken off here; its stamp.
	std::vector<bool> DepthWriteTakenOff;
	std::vector<irr::u32> Stamps;
};
} // namespace hwskin
