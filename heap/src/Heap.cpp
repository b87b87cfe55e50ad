#include <hwskin/Heap.h>

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

void hwskin::keepHeapResident()
{
#ifdef __GLIBC__
	// Blocks up to 32 MB (the most glibc allows) come from the heap instead
	// of mappings of their own, whatever was freed before: setting the
	// threshold stops glibc from moving it as the run goes on. And up to
	// 256 MB free at the top of the heap stay there.
	mallopt(M_MMAP_THRESHOLD, 32 << 20);
	mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

void hwskin::faultHeapIn(std::size_t bytes)
{
#ifdef __GLIBC__
	// Blocks below the mapping threshold come from the heap; freed, they
	// join its top, which is not trimmed below the trim threshold.
	const std::size_t block = 16 << 20, page = 4096;
	std::vector<void*> blocks;
	for (std::size_t held = 0; held < bytes; held += block)
	{
		volatile char* memory = static_cast<volatile char*>(malloc(block));
		if (!memory)
			break;
		for (std::size_t at = 0; at < block; at += page)
			memory[at] = 0;
		blocks.push_back(const_cast<char*>(memory));
	}
	for (void* memory : blocks)
		free(memory);
#else
	(void)bytes;
#endif
}
