/*
 * Converts .x text to binary tokens in one pass, without building a tree. White space, semicolons
 * and commas are dropped, numbers collect in a Numbers, and braces, strings and names are written
 * as they come. The collected numbers must be flushed before any other token goes out, or they
 * would land after it.
 */
#include "XBinary.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace xfile
{

namespace
{
// The format's token numbers.
enum Token : uint16_t
{
	Name = 1,
	String = 2,
	IntegerList = 6,
	FloatList = 7,
	OpenBrace = 0x0a,
	CloseBrace = 0x0b,
	Semicolon = 0x14,
};

// Little-endian words and double words.
void putWord(std::string& out, uint16_t value)
{
	out += char(value & 0xff);
	out += char(value >> 8);
}

void putDword(std::string& out, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		out += char((value >> (8 * i)) & 0xff);
}

// Numbers are gathered into one list while they are of one kind.
struct Numbers
{
	bool Floats = false;
	std::vector<uint32_t> Values;

	void add(std::string& out, bool isFloat, uint32_t value)
	{
		// A change of kind closes the running list: 1;2;0.5; becomes an integer list of two, then
		// a float list of one.
		if (isFloat != Floats)
			flush(out);
		Floats = isFloat;
		Values.push_back(value);
	}

	void flush(std::string& out)
	{
		if (Values.empty())
			return;
		putWord(out, Floats ? FloatList : IntegerList);
		putDword(out, uint32_t(Values.size()));
		for (uint32_t value : Values)
			putDword(out, value);
		Values.clear();
	}
};

void putText(std::string& out, Token token, const std::string& text)
{
	putWord(out, token);
	putDword(out, uint32_t(text.size()));
	out += text;
}
} // namespace

std::string toBinary(const std::string& text)
{
	std::string out = "xof 0303bin 0032";
	Numbers numbers;
	// The text's first line is its own header, already replaced by the binary one; a text without
	// a line break yields that header alone.
	size_t i = text.find('\n');
	while (i < text.size())
	{
		const char c = text[i];
		if (isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',')
		{
			++i;
			continue;
		}
		if (isdigit(static_cast<unsigned char>(c)) || c == '-')
		{
			const size_t end = text.find_first_not_of("0123456789.-eE+", i);
			const std::string number = text.substr(i, end - i);
			// The point alone decides the kind: 60.000000 is stored as a float, 60 as an integer.
			const bool isFloat = number.find('.') != std::string::npos;
			uint32_t bits = 0;
			if (isFloat)
			{
				float value = 0;
				std::from_chars(number.data(), number.data() + number.size(), value); // in any locale
				// The float's bit pattern is kept, not its rounded value: 1.0 becomes 0x3f800000,
				// written low byte first.
				memcpy(&bits, &value, sizeof(bits));
			}
			else
				bits = uint32_t(strtoul(number.c_str(), nullptr, 10));
			numbers.add(out, isFloat, bits);
			i = end;
			continue;
		}
		numbers.flush(out);
		if (c == '{' || c == '}')
		{
			putWord(out, c == '{' ? OpenBrace : CloseBrace);
			++i;
		}
		else if (c == '"')
		{
			const size_t end = text.find('"', i + 1);
			putText(out, String, text.substr(i + 1, end - i - 1));
			putWord(out, Semicolon); // a string ends with its separator
			i = end + 1;
		}
		else
		{
			const size_t end = text.find_first_of(" \t\r\n{};,\"", i);
			putText(out, Name, text.substr(i, end - i));
			i = end;
		}
	}
	// Numbers at the very end have no later token to flush them.
	numbers.flush(out);
	return out;
}

} // namespace xfile
