-- Two Lua models in one simulation: a counter incremented by a scheduled entry point, and a
-- reader whose input is connected to the counter's output. The script sees the counter
-- advance through the reader.
local t = require 'checks'
local corvanite = require 'corvanite_lua'
local scripts = (string.match(debug.getinfo(1, 'S').source, '^@(.*/)') or './') .. 'scripts'

local sim = corvanite.CreateSimulator {
    lib = "./libcorvanite_kern.so",
    name = "twomodels",
    libraries = { "./libcorvanite_lua.so" },
    components = {
        ["counter=" .. scripts .. "/counter.lua"] = { type = "corvanite::lua::LuaModel" },
        ["reader=" .. scripts .. "/reader.lua"] = { type = "corvanite::lua::LuaModel" },
    },
    connections = { ["/Models/reader/count"] = "/Models/counter/count" },
    schedule = { ["/Models/counter/step"] = { cycleTime_ms = 1 } },
}
t.check(sim ~= nil, "no simulator")
sim:Publish()
sim:Configure()
sim:Connect()

local counter, reader = sim.Models.counter, sim.Models.reader
t.check(counter.Type == "N9corvanite3lua8LuaModelE", "counter is a " .. tostring(counter.Type))
local count, input = counter.count, reader.count
t.check(count.Value == 0 and input.Value == 0, "fields start at 0")

-- The entry points run on the scheduler's thread while the simulation executes; the script
-- looks at the fields only while it holds.
local deadline = os.time() + 20
repeat
    sim:Run()
    os.execute("sleep 0.05")
    sim:Hold(true)
until input.Value >= 3 or os.time() > deadline
t.check(input.Value >= 3, "the reader saw " .. input.Value)
t.check(count.Value >= input.Value, "the counter is behind the reader")

-- Executed from the script, the reader's entry point copies its input into `seen`.
reader:GetEntryPoint("look"):Execute()
t.check(reader.seen.Value == input.Value, "look copied " .. reader.seen.Value)
print("two models: counter at " .. count.Value .. ", reader saw " .. reader.seen.Value)
print("ok")
