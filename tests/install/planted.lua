-- Run from a working directory that holds planted files named like the Lua library and the
-- kernel: the shell, the module and the kernel must all come from the tree they belong to.
local corvanite = require('corvanite_lua')
local sim = corvanite.CreateSimulator {
    lib = 'corvanite_kern',
    name = 'planted',
    description = '',
    libraries = {},
    components = {},
    connections = {},
    schedule = {},
}
assert(sim, 'no simulator from corvanite_kern')
print('simulator made by the kernel of the tree')
