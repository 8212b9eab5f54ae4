-- Two Lua models in one simulation: a counter incremented by a scheduled entry point, and a
-- reader whose input is connected to the counter's output. The script sees the counter
-- advance through the reader.
local build = assert(os.getenv("CORVANITE_BUILD"), "CORVANITE_BUILD is not set")
local scripts = assert(os.getenv("MODEL_SCRIPTS"), "MODEL_SCRIPTS is not set")
local corvanite = require 'corvanite_lua'

local function check(condition, message)
    if not condition then error(message, 2) end
end

local sim = corvanite.CreateSimulator {
    lib = build .. "/lib/libcorvanite_kern.so",
    name = "twomodels",
    libraries = { build .. "/lib/libcorvanite_lua.so" },
    components = {
        ["counter=" .. scripts .. "/counter.lua"] = { type = "corvanite::lua::LuaModel" },
        ["reader=" .. scripts .. "/reader.lua"] = { type = "corvanite::lua::LuaModel" },
    },
    connections = { ["/Models/reader/count"] = "/Models/counter/count" },
    schedule = { ["/Models/counter/step"] = { cycleTime_ms = 1 } },
}
check(sim ~= nil, "no simulator")
sim:Publish()
sim:Configure()
sim:Connect()

local counter, reader = sim.Models.counter, sim.Models.reader
check(counter.Type == "N9corvanite3lua8LuaModelE", "counter is a " .. tostring(counter.Type))
check(reader.count == 0 and counter.count == 0, "fields start at 0")

-- The entry points run on the scheduler's thread while the simulation executes; the script
-- looks at the fields only while it holds.
local deadline = os.time() + 20
repeat
    sim:Run()
    os.execute("sleep 0.05")
    sim:Hold(true)
until reader.count >= 3 or os.time() > deadline
check(reader.count >= 3, "the reader saw " .. reader.count)
check(counter.count >= reader.count, "the counter is behind the reader")

-- Executed from the script, the reader's entry point copies what it sees.
reader:GetEntryPoint("look"):Execute()
check(reader.seen == reader.count, "look copied " .. reader.seen)

-- The model object writes by field kind.
counter.count = 41
check(counter.count == 41, "count is " .. counter.count)
check(not pcall(function() counter.count = 1.5 end), "a float was written to an Int64 field")
print("two models: counter at " .. counter.count .. ", reader saw " .. reader.seen)
