-- Loads the example package (its path in PACKAGE), builds a simulation with one Counter whose
-- step is 5, and runs its entry point twice.
local corvanite = require('corvanite_lua')
local package = assert(os.getenv('PACKAGE'), 'PACKAGE names the package library')

local sim = corvanite.CreateSimulator {
    lib = 'corvanite_kern',
    name = 'example',
    description = 'The example package',
    libraries = { package },
    components = { counter = { type = 'example::Counter', step = 5 } },
    connections = {},
    schedule = {},
}
assert(sim, 'no simulator')
sim:Publish()
sim:Configure()
sim:Connect()

local counter = assert(sim.Models.counter, 'no counter: the package did not register its factory')
local add = assert(counter:GetEntryPoint('add'), 'no entry point add')
add:Execute()
add:Execute()
assert(counter.count.Value == 10, 'count is ' .. tostring(counter.count.Value))
assert(counter.ticks.Value == 2, 'ticks is ' .. tostring(counter.ticks.Value))
print('counter: the entry point ran twice, count is ' .. counter.count.Value)
