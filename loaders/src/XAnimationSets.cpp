#include "XAnimationSets.h"

#include <cstring>

namespace hwskin
{
namespace
{
bool isSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The engine's tokens end at white space and at these, which are tokens of
// their own.
bool isDelimiter(char c)
{
	return c == '{' || c == '}' || c == ';' || c == ',';
}

// What the words read so far at the top level make of the next brace.
enum class Head
{
	None,         // no data object begun
	AnimationSet, // the word AnimationSet
	Named,        // AnimationSet and its name
	Other         // any other data object, or a template
};
} // namespace

XAnimationSetScan scanAnimationSets(const char* data, std::size_t size)
{
	XAnimationSetScan scan;
	const std::size_t headerSize = 16;
	if (size < headerSize || std::memcmp(data, "xof ", 4) != 0 || std::memcmp(data + 8, "txt ", 4) != 0)
		return scan;
	scan.Text = true;

	// The engine reads on from the line after the header.
	std::size_t p = headerSize;
	while (p < size && data[p] != '\n')
		++p;
	std::size_t depth = 0;
	Head head = Head::None;
	XAnimationSet set{ "", 0, 0 };
	bool inSet = false, inString = false;
	while (p < size)
	{
		const char c = data[p];
		if (isSpace(c))
			++p;
		else if ((c == '/' && p + 1 < size && data[p + 1] == '/') || c == '#')
		{
			while (p < size && data[p] != '\n')
				++p;
		}
		else if (c == '"')
		{
			const void* close = std::memchr(data + p + 1, '"', size - p - 1);
			if (!close)
			{
				inString = true;
				break;
			}
			p = std::size_t(static_cast<const char*>(close) - data) + 1;
			if (depth == 0)
				head = Head::Other;
		}
		else if (c == '{')
		{
			if (depth == 0)
			{
				inSet = head == Head::AnimationSet || head == Head::Named;
				head = Head::None;
			}
			++depth;
			++p;
		}
		else if (c == '}')
		{
			// A stray closing brace at the top level is passed over, as the
			// engine passes it.
			if (depth > 0 && --depth == 0 && inSet)
			{
				set.End = p + 1;
				scan.Sets.push_back(set);
				inSet = false;
			}
			++p;
		}
		else if (c == ';' || c == ',')
		{
			if (depth == 0)
				head = Head::None;
			++p;
		}
		else
		{
			const std::size_t begin = p;
			while (p < size && !isSpace(data[p]) && !isDelimiter(data[p]))
				++p;
			if (depth > 0)
				continue;
			const std::string word(data + begin, p - begin);
			if (head == Head::None && word == "AnimationSet")
			{
				head = Head::AnimationSet;
				set = { "", begin, 0 };
			}
			else if (head == Head::AnimationSet)
			{
				head = Head::Named;
				set.Name = word;
			}
			else
				head = Head::Other;
		}
	}
	scan.Complete = depth == 0 && !inString;
	return scan;
}
} // namespace hwskin
