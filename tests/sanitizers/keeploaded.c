// Preloaded into the sanitized test run (scripts/test-sanitizers.sh): no
// library is ever unloaded. Mesa unloads its OpenGL driver when a window
// closes, and what the driver keeps in its static data would then show up as
// leaks of an unknown module; kept loaded, it stays reachable. (Preloading
// the driver itself did the same, but loaded it and LLVM into every process
// the tests start, windowless or not: 0.3 s a process.)
int dlclose(void* handle)
{
	(void)handle;
	return 0;
}
