/*
 * Builds test models in memory and returns them as .x text, or writes them as glTF. The box models
 * are filled in by hand, the figures come from the figure library, and xfile::toText turns both
 * into text. The damaged figures start from finished text instead: each gives figureWith a pattern
 * whose group marks the number to overwrite, so the patterns depend on the writer's exact layout.
 */
#include "FixtureModels.h"

#include "Figure.h"
#include "GltfWriter.h"
#include "TemporaryDirectory.h"

#include <regex>

void addBox(xfile::Mesh& mesh, float x, float y, float z, float size)
{
	// Indices count on from the vertices already in the mesh, so several boxes can share one mesh.
	const unsigned first = static_cast<unsigned>(mesh.Positions.size());
	// The bits of corner choose the side on x, y and z: corner 5 (binary 101) is at (x + size, y,
	// z + size).
	for (int corner = 0; corner < 8; ++corner)
		mesh.Positions.push_back({x + size * (corner & 1), y + size * ((corner >> 1) & 1), z + size * (corner >> 2)});
	// By these corner numbers each triangle's normal points outwards under the right-hand rule;
	// swapping two corners would turn it inwards.
	const unsigned faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
		{ 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
	for (const auto& face : faces)
		mesh.Triangles.push_back({ first + face[0], first + face[1], first + face[2] });
}

std::string staticModel()
{
	xfile::Model model;
	model.Meshes.resize(1);
	addBox(model.Meshes[0], -10, 0, -10, 20);
	return xfile::toText(model);
}

std::string boxJointsModel(int jointCount, bool animated, float weight)
{
	xfile::Model model;
	xfile::Mesh boxes;
	const xfile::Matrix identity = xfile::translation({ 0, 0, 0 });
	model.Animation.Name = "Lift";
	for (int j = 0; j < jointCount; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		model.Frames.push_back({ name, -1, identity });
		xfile::SkinWeights skin{ name, {}, identity };
		// The box is added only below, so the size is still the index of its first corner: joint 1
		// pulls vertices 8 to 15.
		for (unsigned v = 0; v < 8; ++v)
			skin.Weights.push_back({ static_cast<unsigned>(boxes.Positions.size()) + v, weight });
		boxes.Skin.push_back(skin);
		// Six boxes a row, 6 apart and 5 wide: joint 7 stands at x = -12, y = 6.
		addBox(boxes, float(j % 6 * 6 - 18), float(j / 6 * 6), 0, 5);
		if (animated)
			model.Animation.Animations.push_back({ name, {}, {},
				{ { 0, { 0, 0, 0 } }, { 10, { 0, 4, 0 } }, { 20, { 0, 0, 0 } } } });
	}
	model.Meshes = { boxes };
	return xfile::toText(model);
}

std::string sixJointBoxModel()
{
	const float Size = 10;
	xfile::Model model;
	xfile::Mesh box;
	addBox(box, -Size / 2, 0, -Size / 2, Size);
	const xfile::Matrix identity = xfile::translation({ 0, 0, 0 });
	model.Animation.Name = "Lift";
	for (int j = 0; j < 6; ++j)
	{
		const std::string name = "Joint" + std::to_string(j);
		model.Frames.push_back({ name, -1, identity });
		xfile::SkinWeights skin{ name, {}, identity };
		for (unsigned v = 0; v < 8; ++v)
			skin.Weights.push_back({ v, 1.f / 6 });
		box.Skin.push_back(skin);
		// Only joints 4 and 5 move, by 20 each at a sixth: a blended lift of 40 / 6, about 6.7.
		const float lift = j >= 4 ? 2 * Size : 0;
		model.Animation.Animations.push_back({ name, {}, {},
			{ { 0, { 0, 0, 0 } }, { 10, { 0, lift, 0 } }, { 20, { 0, 0, 0 } } } });
	}
	model.Meshes = { box };
	return xfile::toText(model);
}

std::string figureModel(float height, const std::string& textureFile)
{
	figure::Options options;
	options.Height = height;
	options.TextureFile = textureFile;
	return xfile::toText(figure::swayingTube(options));
}

std::string glowingFigureModel()
{
	xfile::Model model = figure::swayingTube(figure::Options());
	model.Meshes.at(0).Materials.at(0).Emissive = { 0.2f, 0.05f, 0.3f };
	return xfile::toText(model);
}

namespace
{
// The figure with one of its numbers, the group in the pattern's first match, replaced.
std::string figureWith(const std::regex& pattern, int group, const std::string& by)
{
	std::string text = figureModel(60);
	// The match refers into text, so text must outlive it. Without a match the figure is returned
	// undamaged.
	std::smatch match;
	if (std::regex_search(text, match, pattern))
		text.replace(size_t(match.position(group)), size_t(match.length(group)), by);
	return text;
}
} // namespace

std::string faceIndexHugeFigure()
{
	return figureWith(std::regex("\n3;([0-9]+),([0-9]+),([0-9]+);"), 3, "99999999");
}

std::string vertexDigitsChangedFigure()
{
	return figureWith(std::regex("\n-?[0-9]+\\.[0-9]+;-?[0-9]+\\.([0-9]+);"), 1, "-1");
}

std::string vertexCountHugeFigure()
{
	return figureWith(std::regex("Mesh Tube \\{\n([0-9]+);"), 1, "4000000000");
}

std::string weightInfiniteFigure()
{
	// Passes over the joint's name, the count and the vertex indices to reach the first weight;
	// 1e50 is beyond the largest float, about 3.4e38.
	return figureWith(std::regex("SkinWeights \\{\n\"[A-Za-z]+\";\n[0-9]+;\n[0-9,\n]+;\n([-0-9.]+),"), 1, "1e50");
}

std::string positionInfiniteFigure()
{
	return figureWith(std::regex("Mesh Tube \\{\n[0-9]+;\n([-0-9.]+);"), 1, "1e50");
}

std::string vertexCountLargeFigure()
{
	return figureWith(std::regex("Mesh Tube \\{\n([0-9]+);"), 1, "100000000");
}

void writeFadingFigureGltf(const std::filesystem::path& opaque, const std::filesystem::path& fading)
{
	xfile::Model model = figure::swayingTube(figure::Options());
	gltf::Options options;
	options.Packing = gltf::Packing::Embedded;
	gltf::write(model, options, opaque.string());
	for (xfile::Mesh& mesh : model.Meshes)
		for (size_t v = 0; v < mesh.Colours.size(); ++v)
			mesh.Colours[v].A = mesh.Positions[v].Y > 30 ? 1.f : 0.3f;
	gltf::write(model, options, fading.string());
	std::string text = readFile(fading);
	// The new key goes in front of one in the same material object, with a comma after it, so the
	// JSON stays valid. Only the first material gets it.
	const size_t material = text.find("\"pbrMetallicRoughness\"");
	if (material != std::string::npos)
		writeFile(fading, text.insert(material, "\"alphaMode\": \"BLEND\", "));
}
