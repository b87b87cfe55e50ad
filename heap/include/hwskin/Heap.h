// How the C library's heap treats the large buffers that a frame allocates
// and frees again.
//
// A software OpenGL renderer (Mesa's llvmpipe) allocates large buffers for
// every draw and frees them after it. glibc by default hands such memory
// back to the system as soon as it is free (big blocks are mapped and
// unmapped one by one, and the top of the heap is trimmed beyond 128 KB),
// so the next draw faults every page in again: at 672 characters, some
// hundred megabytes of fresh pages a frame, which made the frame rate a
// quarter of what it is with the heap kept. When the heap had grown or not
// depended on what the process did before, so the same run landed in a fast
// or a slow state.
#pragma once

#include <cstddef>

namespace hwskin
{
// Keeps freed memory in the process for the next frame. Call it first thing
// in main, before the device is made. Does nothing where the C library is
// not glibc.
void keepHeapResident();

// Faults `bytes` of heap in at once and keeps them (after keepHeapResident,
// which keeps up to 256 MB), so that a renderer whose heap grows to its peak
// only at some frame of a run, one its threads' timing picks, takes the
// pages from memory then instead of faulting them in. For a benchmark, whose
// frames should not carry that one-time cost. Does nothing where the C
// library is not glibc.
void faultHeapIn(std::size_t bytes);
} // namespace hwskin
