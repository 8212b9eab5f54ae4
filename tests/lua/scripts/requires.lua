-- Objects made before a second require of the module, under its other name, keep working in
-- the same state, as do those made after it, through garbage collection.
local t = require 'checks'
local first = require 'corvanite_lua'

local before = t.simulator(first, {a = {type = 'testpkg::AllKinds'}})
before:Publish()
local beforeField = before.Models.a.int32
local uuid = first.Uuid('01234567-89ab-cdef-0123-456789abcdef')

local second = require 'libcorva_lua'
t.check(second ~= first, 'a module table of its own')
collectgarbage()
collectgarbage()

local after = t.simulator(second, {b = {type = 'testpkg::AllKinds'}})
after:Publish()
collectgarbage()

local function drive(sim, name)
    t.equal(sim.State, 0, name .. ': state')
    local component = sim.Models[name]
    t.equal(component.Name, name, name .. ': component by index')
    component.int32.Value = 7
    t.equal(component.int32.Value, 7, name .. ': field value')
    t.equal(component:GetField('int32').Name, 'int32', name .. ': GetField')
    t.equal(t.usertype(component.outInt32), 'Smp::IOutputField', name .. ': most specific usertype')
    t.equal(math.type(sim:GetScheduler():AddImmediateEvent(component.step)), 'integer',
        name .. ': schedules')
end
drive(before, 'a')
drive(after, 'b')
t.equal(beforeField.Name, 'int32', 'a field value made before')
t.equal(tostring(uuid), '01234567-89ab-cdef-0123-456789abcdef', 'a uuid made before')
t.check(second.Uuid(tostring(uuid)) == uuid, 'uuids of both registrations compare')
t.check(after.Models.b.Parent == after, 'objects compare')

-- A third require, by the first name after unloading it, changes nothing either.
package.loaded.corvanite_lua = nil
local third = require 'corvanite_lua'
collectgarbage()
t.equal(before.Models.a.int32.Value, 7, 'after a third require')
t.equal(third.CreateSimulator({lib = 'corvanite_kern', libraries = {}, components = {}}).Name,
    'simulator', 'a simulator from the third module table')
print('ok')
