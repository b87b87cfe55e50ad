// Reads a frame of the scene on a renderer without a back buffer to read
// (Direct3D 9): the scene is drawn into a render-target texture of the
// window's size, which is then copied out.
//
// Direct3D 9 copies a render target to memory as the frame was drawn, and
// under Wine this matches the window pixel for pixel; the engine's own
// screenshot comes back black there. OpenGL keeps its back buffer
// (BackBuffer.h): its render targets differ from the window at the edges.
#pragma once

#include <irrlicht.h>

// Draws the scene into a render target cleared to `clear` and returns it as an
// 8-bit RGB image, top row first; null when the driver gives no render target.
// Called between beginScene() and endScene(). The caller drops the image.
irr::video::IImage* drawIntoTarget(irr::IrrlichtDevice* device, irr::video::SColor clear);
