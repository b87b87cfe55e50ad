// The textures a model uses, decoded in the child that loads the model and
// kept for their clean copies: an image loader placed before the engine's
// own, which decodes with theirs and keeps what they read.
#pragma once

#include "CleanCopy.h"

#include <irrlicht.h>

#include <map>
#include <set>
#include <string>

namespace hwskin
{
class TextureCopies : public irr::video::IImageLoader
{
public:
	explicit TextureCopies(irr::video::IVideoDriver* driver);
	~TextureCopies();

	// Every image file comes here first.
	bool isALoadableFileExtension(const irr::io::path&) const override { return true; }
	bool isALoadableFileFormat(irr::io::IReadFile*) const override { return true; }
	irr::video::IImage* loadImage(irr::io::IReadFile* file) const override;

	// Keeps the image of a texture made without an image file (a glTF
	// model's, decoded by its loader).
	void keep(const irr::video::ITexture* texture, irr::video::IImage* image);

	// Writes every texture decoded so far into the folder, as textureN.tga
	// through the engine's TGA writer, and names the copies in `files`.
	// False, with the file that could not be written in `failed`, when one
	// cannot be.
	bool write(const std::string& folder, TextureFiles& files, std::string& failed) const;

private:
	irr::video::IVideoDriver* Driver;
	mutable std::map<std::string, irr::video::IImage*> Images; // by file or texture name
	mutable std::set<std::string> Unread; // tried once is enough
};
} // namespace hwskin
