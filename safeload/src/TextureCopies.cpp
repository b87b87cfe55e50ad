/*
 * Decodes image files through the driver's other loaders and holds each decoded image under its
 * file name, so that a name asked for again is not decoded twice. Images decoded elsewhere join
 * the same map through keep(), and write() saves the whole map as TGA files. The map owns one
 * reference to each image, released in the destructor.
 */
#include "TextureCopies.h"

using namespace irr;

namespace hwskin
{
TextureCopies::TextureCopies(video::IVideoDriver* driver) : Driver(driver)
{
}

TextureCopies::~TextureCopies()
{
	for (const auto& image : Images)
		image.second->drop();
}

// Tried as the engine tries its loaders: by the file's extension, then by
// what the file holds.
video::IImage* TextureCopies::loadImage(io::IReadFile* file) const
{
	const std::string name = file->getFileName().c_str();
	const auto known = Images.find(name);
	if (known != Images.end())
	{
		known->second->grab();
		return known->second;
	}
	if (Unread.count(name))
		return 0;
	video::IImage* image = 0;
	for (s32 pass = 0; pass < 2 && !image; ++pass)
	{
		for (s32 i = s32(Driver->getImageLoaderCount()) - 1; i >= 0 && !image; --i)
		{
			video::IImageLoader* loader = Driver->getImageLoader(u32(i));
			// This loader accepts every file, so without the skip it would call itself without
			// end.
			if (loader == this)
				continue;
			file->seek(0);
			const bool takes = pass == 0 ? loader->isALoadableFileExtension(file->getFileName())
				: loader->isALoadableFileFormat(file);
			file->seek(0);
			if (takes)
				image = loader->loadImage(file);
		}
	}
	if (image && image->getDimension().getArea() == 0)
	{
		image->drop();
		image = 0;
	}
	if (image)
	{
		// The loader's reference goes to the caller; this one is the map's.
		image->grab();
		Images[name] = image;
	}
	else
		Unread.insert(name);
	return image;
}

void TextureCopies::keep(const video::ITexture* texture, video::IImage* image)
{
	const std::string name = texture->getName().getPath().c_str();
	if (Images.count(name) || image->getDimension().getArea() == 0)
		return;
	image->grab();
	Images[name] = image;
}

bool TextureCopies::write(const std::string& folder, TextureFiles& files, std::string& failed) const
{
	for (const auto& image : Images)
	{
		// Numbered by the entries already in `files`: starting empty, the first copy is
		// texture0.tga, the second texture1.tga.
		const std::string copy = folder + "/texture" + std::to_string(files.size()) + ".tga";
		if (!Driver->writeImageToFile(image.second, copy.c_str()))
		{
			failed = copy;
			return false;
		}
		files[image.first] = copy;
	}
	return true;
}
} // namespace hwskin
