-- Initial values of the simulation table reach Lua models, which are keyed name=script, at the
-- top level and inside containers.
local t = require 'checks'
local m = require 'libcorva_lua'

local here = string.match(debug.getinfo(1, 'S').source, '^@(.*/)') or './'
local script = here .. 'power_model.lua'
local sim = t.simulator(m, {
    ['pump=' .. script] = {type = 'corvanite::lua::LuaModel', power_W = 55},
    a = {
        type = 'testpkg::AllKinds',
        children = {['fan=' .. script] = {type = 'corvanite::lua::LuaModel', power_W = 12, gain = 2.5}},
    },
}, {libraries = {'./libcorvanite_testpkg.so', './libcorvanite_lua.so'}, connections = {},
    schedule = {}})
t.check(sim, 'simulator made')
sim:Publish()
sim:Configure()
t.equal(sim.Models.pump.power_W.Value, 55, 'a top-level Lua model')
t.equal(sim.Models.a.children.fan.power_W.Value, 12, 'a Lua model in a container')
t.equal(sim.Models.a.children.fan.gain.Value, 2.5, 'its other field')
print('ok')
