-- A script and REST clients on one text field of one simulator: curl writes and reads it in
-- the background while the script writes and reads it through the field's Value, with the
-- simulation executing and held by turns. Every value read is one that was written whole.
local t = require 'checks'
local corvanite = require 'corvanite_lua'

local sim = t.simulator(corvanite, {
    m1 = { type = "testpkg::AllKinds" },
    rest = { type = "corvanite::rest::RestService", host = "127.0.0.1", port = 0 },
}, {
    name = "shared",
    libraries = { "./libcorvanite_testpkg.so", "./libcorvanite_rest.so" },
    connections = {},
    schedule = { { name = '/Models/m1/step', cycleTime_ms = 1 } },
})
t.check(sim, "no simulator")
sim:Publish()
sim:Configure()
sim:Connect()
local field = "http://127.0.0.1:" .. sim.Services.rest.port.Value .. "/api/v1/shared/Models/m1/fields/string8"

-- What the clients write: 16 times "R", as the image of a text (length in 8 bytes, then the
-- characters).
local restText = string.rep("R", 16)
local image = "1000000000000000" .. string.rep("52", 16)

-- The clients tell that they are done through a chunk that returns true.
local doneFile = os.tmpname()
local function done() return dofile(doneFile) end
os.execute("echo 'return false' > " .. doneFile)
os.execute("( for i in $(seq 25); do " ..
           "curl -s -m 20 -o /dev/null -X POST -H 'Content-Type: application/json' " ..
           "--data-raw '{\"value\":\"" .. image .. "\"}' '" .. field .. "'; " ..
           "curl -s -m 20 -o /dev/null '" .. field .. "'; " ..
           "done; echo 'return true' > " .. doneFile .. " ) &")

local m1 = sim.Models.m1
local round = 0
while not done() do
    if round % 2 == 0 then sim:Run() end
    for i = 1, 50 do
        local text = "script-" .. round .. "-" .. i
        m1.string8.Value = text
        local read = m1.string8.Value
        t.check(read == text or read == restText, "torn value: " .. tostring(read))
    end
    if round % 2 == 0 then sim:Hold(true) end
    round = round + 1
end
os.remove(doneFile)
print("script and rest: " .. round .. " rounds")
print("ok")
