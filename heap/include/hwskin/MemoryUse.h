// How much memory the process holds: what its heap has handed out and not
// taken back, and its resident size. For programs and tests that watch a
// long run for memory it keeps.
#pragma once

#include <cstddef>

namespace hwskin
{
struct MemoryUse
{
	// Bytes of the C library's heap in use, every thread's arena counted;
	// 0 where the C library is not glibc, or its allocator is replaced (a
	// sanitizer's).
	std::size_t HeapInUse = 0;
	// Bytes of the process in memory; 0 where the system does not say.
	std::size_t Resident = 0;
};

MemoryUse memoryUse();
} // namespace hwskin
