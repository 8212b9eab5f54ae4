-- A script reaching a running simulation: field values and a Lua model's entry point, read,
-- written and executed while the scheduler runs the same entry point, and after a Hold.
local t = require 'checks'
local m = require 'libcorva_lua'

local here = string.match(debug.getinfo(1, 'S').source, '^@(.*/)') or './'
local sim = t.simulator(m, {
    a = {type = 'testpkg::AllKinds'},
    ['probe=' .. here .. 'probe_model.lua'] = {type = 'corvanite::lua::LuaModel'},
}, {name = 'access', libraries = {'./libcorvanite_testpkg.so', './libcorvanite_lua.so'},
    connections = {}, schedule = {}})
sim:Publish()
sim:Configure()
sim:Connect()
local a = sim.Models.a
local probe = sim.Models.probe
local counted = probe:GetEntryPoint('probe')
local scheduler = sim:GetScheduler()
scheduler:AddSimulationTimeEvent(counted, 0, 100000, -1)
scheduler:AddSimulationTimeEvent(a.step, 0, 100000, -1)

local executions = 300
sim:Run()
t.equal(sim.State, 4, 'executing')
local before = a.int32.Value
for i = 1, executions do
    counted:Execute()
    a.uint32.Value = i
    t.check(a.int32.Value >= before, 'int32 only grows')
end
sim:Hold(true)
t.equal(sim.State, 3, 'standby after Hold')
local count = probe.count.Value
t.check(count >= executions, 'every execution from the script counted')
t.equal(a.uint32.Value, executions, 'the last write from the script stays')

-- Held: nothing runs any more, and the script's own executions run at once.
local start = os.clock()
while os.clock() - start < 0.01 do end
t.equal(probe.count.Value, count, 'nothing ran after Hold')
counted:Execute()
t.equal(probe.count.Value, count + 1, 'an execution while held runs at once')

print('ok')
