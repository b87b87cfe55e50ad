#include <hwskin/MemoryUse.h>

#include <cstdio>
#include <cstdlib> // defines __GLIBC__ where the C library is glibc
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <unistd.h>
#endif

hwskin::MemoryUse hwskin::memoryUse()
{
	MemoryUse use;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
	// Small blocks in the arenas, and the large ones mapped apart.
	const struct mallinfo2 heap = mallinfo2();
	use.HeapInUse = heap.uordblks + heap.hblkhd;
#endif
#ifdef __linux__
	if (FILE* statm = fopen("/proc/self/statm", "r"))
	{
		unsigned long size = 0, resident = 0;
		if (fscanf(statm, "%lu %lu", &size, &resident) == 2)
			use.Resident = std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE));
		fclose(statm);
	}
#endif
	return use;
}
