#include <hwskin/Heap.h>

#include <cstdlib> // defines __GLIBC__ where the C library is glibc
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
