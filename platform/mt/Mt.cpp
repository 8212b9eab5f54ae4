// An empty library that exports nothing. The Lua library names it as a needed library, so the
// loader maps it whenever the Lua library is loaded.
