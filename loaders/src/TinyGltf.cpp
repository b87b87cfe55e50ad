// The glTF parser's implementation, compiled once. Images are decoded by
// GltfDocument.cpp's own callback (with stb_image, sizes checked first), and
// nothing is ever written, so tinygltf's image reader and writer stay out.
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192 // larger images are refused, not allocated
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb_image.h>
