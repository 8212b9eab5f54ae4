-- A whole simulation from one table: packages, nested components, the tree walked by indexing,
-- and the life cycle driven through the simulator.
local t = require 'checks'
local m = require 'libcorva_lua'

local here = string.match(debug.getinfo(1, 'S').source, '^@(.*/)') or './'
local sim = t.simulator(m, {
    a = {
        type = 'testpkg::AllKinds',
        description = 'top',
        children = {leaf = {type = 'testpkg::Leaf', description = 'a leaf'}},
        others = {inner = {type = 'testpkg::AllKinds', children = {deep = {type = 'testpkg::Leaf'}}}},
    },
    s = {type = 'testpkg::Service'},
    ['probe=' .. here .. 'probe_model.lua'] = {type = 'corvanite::lua::LuaModel'},
}, {name = 'life', libraries = {'./libcorvanite_testpkg.so', './libcorvanite_lua.so'},
    connections = {}, schedule = {}})
t.check(sim, 'simulator made')
t.equal(sim.Name, 'life', 'simulator name')

local a = sim.Models.a
local deep = a.others.inner.children.deep
t.equal(deep.Name, 'deep', 'nested three levels down')
t.equal(deep.Parent.Name, 'inner', 'its parent is the composite')
t.equal(deep.Parent.Parent, a, 'and its parent')
t.equal(a.children.leaf.Description, 'a leaf', 'child description')
t.equal(sim.Services.s.Name, 's', 'a service')
t.equal(sim.Services.LuaBuilder.Description, 'Simulation builder from lua script', 'builder')

local probe = sim.Models.probe
t.equal(t.usertype(probe), 'Smp::IComponent', 'a LuaModel comes out as IComponent')
t.equal(probe.Type, 'N9corvanite3lua8LuaModelE', 'its dynamic type')
t.equal(probe.AddEntryPoint, nil, 'without the methods of its own usertype')

sim:Publish()
t.equal(a.int32.Value, 32, 'a field after Publish')
a.int32.Value = 41
sim:Configure()
sim:Connect()
t.equal(sim.State, 3, 'standby after Connect')
t.check(probe:GetEntryPoint('probe'), 'the model added its entry point in its connect hook')

local scheduler = sim:GetScheduler()
scheduler:AddSimulationTimeEvent(a.step, 0, 1000000, -1)
scheduler:AddImmediateEvent(probe:GetEntryPoint('probe'))

-- Run until the events have run a few times; fields are read only while the simulation holds.
local function runUntil(done)
    for _ = 1, 2000 do
        sim:Run()
        local start = os.clock()
        while os.clock() - start < 0.002 do end
        sim:Hold(true)
        if done() then
            return true
        end
    end
    return false
end
t.check(runUntil(function() return a.int32.Value > 43 and probe.count.Value > 0 end),
    'the scheduled entry points ran')
t.equal(probe.count.Value, 1, 'the immediate event ran once')
t.equal(sim.State, 3, 'standby after Hold')
t.equal(a.outInt32.Value, a.int32.Value, 'step copies int32 to outInt32')
t.check(sim:GetTimeKeeper():GetSimulationTime() > 0, 'simulation time went on')

print('ok')
