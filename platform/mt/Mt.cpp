// An empty library that exports nothing. The Lua library links it; since nothing of it is
// used, the linker records no need of it and nothing loads it at run time.
