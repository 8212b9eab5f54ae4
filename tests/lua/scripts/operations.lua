-- The simulator's and the services' operations reached from Lua, each checked by its effect.
local t = require 'checks'
local m = require 'libcorva_lua'

local sim = t.simulator(m, {
    a = {type = 'testpkg::AllKinds'},
    b = {type = 'testpkg::AllKinds'},
}, {connections = {}, schedule = {
    {name = '/Models/a/step', cycleTime_ms = 1, stopOnEvent = 'SMP_EnterAborting'},
    {name = '/Models/b/step', cycleTime_ms = 1},
}})
sim:Publish()
sim:Configure()
sim:Connect()
local a, b = sim.Models.a, sim.Models.b

-- An output field's Connect pushes its value to the input at once.
a.outInt32.Value = 77
a.outInt32:Connect(b.inInt32)
t.equal(b.inInt32.Value, 77, 'Connect of an output field')

-- Store writes every field, Restore reads them back.
local file = os.tmpname()
a.int32.Value = 5
sim:Store(file)
a.int32.Value = 6
sim:Restore(file)
os.remove(file)
t.equal(a.int32.Value, 5, 'Restore gives the stored value back')

-- Emit: the event stops a's schedule, before a's step ever ran; b's step runs after it.
sim:GetEventManager():Emit(sim:GetEventManager():QueryEventId('SMP_EnterAborting'), true)
local before = a.int32.Value
local ran = false
for _ = 1, 2000 do
    sim:Run()
    local start = os.clock()
    while os.clock() - start < 0.002 do end
    sim:Hold(true)
    if b.int32.Value > 32 then
        ran = true
        break
    end
end
t.check(ran, "b's step ran")
t.equal(a.int32.Value, before, "the emitted event withdrew a's step")

t.check_error(function() sim:AddService(nil) end, 'Simulator cannot add a null service')

-- A connection that the output field refuses fails the Connect phase with the field's error.
local wired = t.simulator(m, {c = {type = 'testpkg::AllKinds'}},
    {connections = {['/Models/c/float64'] = '/Models/c/outInt32'}, schedule = {}})
wired:Publish()
wired:Configure()
t.check_error(function() wired:Connect() end,
    "cannot connect field 'outInt32' to field 'float64': their values differ in shape")

sim:Exit()
t.equal(sim.State, 8, 'Exit')

local noPackage = m.CreateSimulator{lib = 'corvanite_kern', libraries = {}, components = {}}
t.equal(noPackage:CreateComponent('testpkg::Leaf', 'x', ''), nil, 'no package, no factory')
noPackage:LoadLibrary('./libcorvanite_testpkg.so', 0)
t.equal(noPackage:CreateComponent('testpkg::Leaf', 'x', 'loaded').Description, 'loaded',
    'a factory of the loaded package')
noPackage:Abort()
t.equal(noPackage.State, 9, 'Abort')
print('ok')
