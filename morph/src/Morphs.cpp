/*
 * Samples a part's keyed weights at a frame, moves a mesh's vertices by weighted deltas, and turns
 * a list of parts into text and back. The text has no end marks: the reader trusts the order of
 * the lines and takes from each header how many follow, so morphsText and readMorphs must change
 * together. The reader checks buffer and vertex numbers against the mesh, since morphVertices uses
 * them as they are.
 */
#include <hwskin/Morphs.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace irr;

namespace hwskin
{
void MorphPart::weightsAt(f32 frame, std::vector<f32>& weights) const
{
	if (Keys.empty())
	{
		weights = Weights;
		return;
	}
	// Finds the first key past the frame, so a frame right on a key starts from that key. With
	// keys at 10 and 20, frame 15 lies between them with s = 0.5, and frame 10 gives s = 0.
	const auto next = std::upper_bound(Keys.begin(), Keys.end(), frame,
		[](f32 f, const WeightKey& key) { return f < key.Frame; });
	// Before the first key and from the last one on, the end key's weights hold; this also keeps
	// next - 1 inside the list.
	if (next == Keys.begin() || next == Keys.end())
	{
		weights = (next == Keys.begin() ? Keys.front() : Keys.back()).Weights;
		return;
	}
	const WeightKey& a = *(next - 1);
	const WeightKey& b = *next;
	// Here a.Frame <= frame < b.Frame, as the keys are sorted, so the divisor is above zero.
	const f32 s = (frame - a.Frame) / (b.Frame - a.Frame);
	weights.resize(a.Weights.size());
	for (size_t t = 0; t < weights.size(); ++t)
		weights[t] = a.Weights[t] + s * (b.Weights[t] - a.Weights[t]);
}

namespace
{
// Vertex `index` of a buffer of any vertex type: each starts as S3DVertex.
video::S3DVertex& vertexAt(const scene::IMeshBuffer* buffer, u32 index)
{
	// The step is the size of the buffer's real vertex type: the types with more fields are wider
	// than S3DVertex, and plain S3DVertex indexing would land inside the wrong vertex.
	u8* vertices = static_cast<u8*>(const_cast<void*>(buffer->getVertices()));
	return *reinterpret_cast<video::S3DVertex*>(vertices + size_t(index) * getVertexPitchFromType(buffer->getVertexType()));
}
} // namespace

void morphVertices(const MorphList& parts, const std::vector<std::vector<f32>>& weights,
	const scene::IMesh* base, scene::IMesh* morphed)
{
	// First every moved vertex back to its base, then each active target
	// adds its share: a vertex two targets move gets both.
	for (const MorphPart& part : parts)
		for (const std::vector<MorphDelta>& deltas : part.Deltas)
			for (const MorphDelta& delta : deltas)
			{
				// Targets whose weight is now 0 are reset too, which undoes what an earlier call
				// added; without this, the shares would pile up from frame to frame.
				const video::S3DVertex& from = vertexAt(base->getMeshBuffer(delta.Buffer), delta.Vertex);
				video::S3DVertex& to = vertexAt(morphed->getMeshBuffer(delta.Buffer), delta.Vertex);
				to.Pos = from.Pos;
				to.Normal = from.Normal;
			}
	for (size_t p = 0; p < parts.size() && p < weights.size(); ++p)
		for (size_t t = 0; t < parts[p].Deltas.size() && t < weights[p].size(); ++t)
		{
			const f32 weight = weights[p][t];
			if (weight == 0)
				continue;
			for (const MorphDelta& delta : parts[p].Deltas[t])
			{
				video::S3DVertex& to = vertexAt(morphed->getMeshBuffer(delta.Buffer), delta.Vertex);
				// For example, a base X of 1 with deltas of 2 at weight 0.5 and 4 at weight 0.25
				// ends at 3.
				to.Pos += delta.Position * weight;
				to.Normal += delta.Normal * weight;
			}
		}
	// Normals get unit length only once the shares are summed; doing it after each target would
	// make the result depend on the targets' order.
	for (const MorphPart& part : parts)
		for (const std::vector<MorphDelta>& deltas : part.Deltas)
			for (const MorphDelta& delta : deltas)
				vertexAt(morphed->getMeshBuffer(delta.Buffer), delta.Vertex).Normal.normalize();
}

std::string morphsText(const MorphList& parts)
{
	// A part's line, a line of its weights, each target's line followed by
	// a line per delta, then a line per key; names end their lines.
	std::ostringstream text;
	// Nine significant digits are enough to read a 32-bit float back exactly.
	text.precision(9);
	for (const MorphPart& part : parts)
	{
		text << "part " << part.Targets.size() << ' ' << part.Keys.size() << ' ' << part.Name << '\n';
		for (const f32 weight : part.Weights)
			text << weight << ' ';
		text << '\n';
		for (size_t t = 0; t < part.Targets.size(); ++t)
		{
			text << "target " << part.Deltas[t].size() << ' ' << part.Targets[t] << '\n';
			for (const MorphDelta& d : part.Deltas[t])
				text << d.Buffer << ' ' << d.Vertex << ' ' << d.Position.X << ' ' << d.Position.Y << ' ' << d.Position.Z
					 << ' ' << d.Normal.X << ' ' << d.Normal.Y << ' ' << d.Normal.Z << '\n';
		}
		for (const WeightKey& key : part.Keys)
		{
			text << key.Frame;
			for (const f32 weight : key.Weights)
				text << ' ' << weight;
			text << '\n';
		}
	}
	return text.str();
}

namespace
{
// A line's name after the fields read: what follows one space.
bool restOfLine(std::istream& fields, std::string& name)
{
	// Only the separating space is taken, so a name keeps its own spaces. A line that ends in that
	// space gives an empty name, which is accepted; one that ends at the number is refused.
	if (fields.get() != ' ')
		return false;
	std::getline(fields, name);
	return true;
}

bool finite(std::initializer_list<f32> numbers)
{
	return std::all_of(numbers.begin(), numbers.end(), [](f32 n) { return std::isfinite(n); });
}
} // namespace

// Fills a list of its own and hands it over at the end, so on failure `parts` stays as it was.
// Empty text is a valid list of no parts.
bool readMorphs(const std::string& text, const scene::IMesh* mesh, MorphList& parts)
{
	MorphList read;
	std::istringstream lines(text);
	std::string line, word;
	// No count may ask for more lines than the text holds.
	const size_t most = text.size();
	while (std::getline(lines, line))
	{
		std::istringstream fields(line);
		MorphPart part;
		size_t targets = 0, keys = 0;
		// The counts are checked before anything is sized by them. A count of -1 wraps to the
		// largest size_t and is refused here too.
		if (!(fields >> word >> targets >> keys) || word != "part" || targets > most || keys > most
			|| !restOfLine(fields, part.Name) || !std::getline(lines, line))
			return false;
		// A part without targets still has this line, left blank.
		std::istringstream weights(line);
		part.Weights.resize(targets);
		for (f32& weight : part.Weights)
			if (!(weights >> weight) || !finite({ weight }))
				return false;
		for (size_t t = 0; t < targets; ++t)
		{
			size_t count = 0;
			std::string name;
			if (!std::getline(lines, line))
				return false;
			std::istringstream target(line);
			if (!(target >> word >> count) || word != "target" || count > most || !restOfLine(target, name))
				return false;
			part.Targets.push_back(name);
			part.Deltas.emplace_back();
			for (size_t d = 0; d < count; ++d)
			{
				MorphDelta delta;
				if (!std::getline(lines, line))
					return false;
				std::istringstream numbers(line);
				// The buffer number is tested before the mesh is asked for that buffer's vertex
				// count, so this order must stay.
				if (!(numbers >> delta.Buffer >> delta.Vertex >> delta.Position.X >> delta.Position.Y >> delta.Position.Z
						>> delta.Normal.X >> delta.Normal.Y >> delta.Normal.Z)
					|| !finite({ delta.Position.X, delta.Position.Y, delta.Position.Z, delta.Normal.X, delta.Normal.Y,
						delta.Normal.Z })
					|| delta.Buffer >= mesh->getMeshBufferCount()
					|| delta.Vertex >= mesh->getMeshBuffer(delta.Buffer)->getVertexCount())
					return false;
				part.Deltas.back().push_back(delta);
			}
		}
		for (size_t k = 0; k < keys; ++k)
		{
			WeightKey key;
			if (!std::getline(lines, line))
				return false;
			std::istringstream numbers(line);
			key.Weights.resize(targets);
			// Frames must rise strictly, because weightsAt searches the keys by halves and divides
			// by the gap between two of them: a second key at frame 10 is refused.
			if (!(numbers >> key.Frame) || !finite({ key.Frame })
				|| (!part.Keys.empty() && !(key.Frame > part.Keys.back().Frame)))
				return false;
			for (f32& weight : key.Weights)
				if (!(numbers >> weight) || !finite({ weight }))
					return false;
			part.Keys.push_back(std::move(key));
		}
		read.push_back(std::move(part));
	}
	parts = std::move(read);
	return true;
}
} // namespace hwskin
