-- One simulation table with initial values, connections and a schedule; the simulation runs
-- until every scheduled entry point has executed.
local t = require 'checks'
local Smp = require('corvanite_lua')

local config = {
    lib = 'corvanite_kern',
    name = 'e2e',
    libraries = { os.getenv('TESTPKG') },
    components = {
        a = {
            type = 'testpkg::AllKinds',
            int32 = 100,
            float64Array1 = { 0.75 },
            children = { leaf = { type = 'testpkg::Leaf', value = 10 } },
        },
        b = { type = 'testpkg::AllKinds', int32 = -1 },
    },
    connections = { ['/Models/b/inInt32'] = '/Models/a/outInt32' },
    schedule = {
        ['/Models/a/step'] = { offset_ms = 20, cycleTime_ms = 10, repetitions = 3 },
        tick = {
            name = '/Models/a/children/leaf/tick',
            cycleTime_us = 5000,
            repetitions = 1,
            startOnEvent = 'SMP_EnterExecuting',
        },
    },
}
local sim = Smp.CreateSimulator(config)
t.check(sim ~= nil, 'no simulator')
local a = sim.Models.a
t.check(a.children.leaf ~= nil, 'the child was not created')

-- The table is kept, not copied: a value added now is written in the Configure phase, and an
-- SMP object given for a UInt64 field stores its address.
config.components.b.uint64 = sim
sim:Publish()
sim:Configure()
sim:Connect()
t.check(a.int32.Value == 100, 'int32 of a: ' .. tostring(a.int32.Value))
t.check(a.float64Array1 ~= nil, 'no array field')
t.check(sim.Models.b.uint64.Value == sim.RawPtr, 'uint64 of b is not the address of the simulator')
t.check(a.children.leaf.value.Value == 10, 'value of the leaf')

sim:Run()
local timeKeeper = sim:GetTimeKeeper()
while timeKeeper:GetSimulationTime() < 300000000 do
end
sim:Hold(true)

-- step ran at 20, 30, 40 and 50 ms; the leaf ticked twice from the start of the execution.
t.check(a.int32.Value == 104, 'int32 of a after the run: ' .. tostring(a.int32.Value))
t.check(a.outInt32.Value == 104, 'outInt32 of a after the run: ' .. tostring(a.outInt32.Value))
t.check(sim.Models.b.inInt32.Value == 104, 'inInt32 of b: ' .. tostring(sim.Models.b.inInt32.Value))
t.check(a.children.leaf.value.Value == 12, 'value of the leaf: ' .. tostring(a.children.leaf.value.Value))
print('ok')
