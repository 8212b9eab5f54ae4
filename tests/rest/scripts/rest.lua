-- A simulation built from one Lua table with the test package, a Lua model and the REST
-- service, then read and steered over HTTP (curl) while the script waits.
local t = require 'checks'
local check = t.check
local corvanite = require 'corvanite_lua'

local here = string.match(debug.getinfo(1, 'S').source, '^@(.*/)') or './'
local sim = t.simulator(corvanite, {
    m1 = { type = "testpkg::AllKinds", int32 = 7 },
    ["heater=" .. here .. "heater.lua"] = { type = "corvanite::lua::LuaModel" },
    rest = { type = "corvanite::rest::RestService", host = "127.0.0.1", port = 0 },
}, {
    name = "e2e",
    libraries = { "./libcorvanite_lua.so", "./libcorvanite_testpkg.so", "./libcorvanite_rest.so" },
    connections = {},
    schedule = {},
})
check(sim ~= nil, "no simulator")
sim:Publish()
sim:Configure()
sim:Connect()
local port = sim.Services.rest.port.Value
check(port > 0, "the service did not tell its port: " .. tostring(port))
local prefix = "http://127.0.0.1:" .. port .. "/api/v1/e2e"

-- One request: the status and the body. The shell has no io library: curl's output is
-- written as a Lua chunk that returns it, after a "<" that keeps a leading newline.
local replyFile = os.tmpname()
local function request(method, path, body)
    local command = "curl -s -m 20 -w '\\n%{http_code}' -X " .. method .. " '" .. prefix .. path .. "'"
    if body then
        command = command .. " -H 'Content-Type: application/json' --data-raw '" .. body .. "'"
    end
    check(os.execute("{ printf 'return [==[<'; " .. command .. "; printf ']==]'; } > " .. replyFile),
          "curl failed")
    local output = dofile(replyFile)
    local text, status = output:match("^<(.*)\n(%d+)$")
    check(status, "no reply to " .. method .. " " .. path .. ": " .. output)
    return tonumber(status), text
end

local function expect(method, path, body, status, pattern)
    local got, text = request(method, path, body)
    check(got == status, method .. " " .. path .. ": status " .. got .. ", " .. text)
    check(text:find(pattern), method .. " " .. path .. ": " .. text .. " lacks " .. pattern)
    return text
end

-- The components of one table come in the order the table gives them, which Lua leaves open.
local document = expect("GET", "", nil, 200, '"Models":%[')
check(document:find('"Models":%[[^%]]*"m1"') and document:find('"Models":%[[^%]]*"heater"'),
      "models: " .. document)
check(document:find('"Services":%[[^%]]*"rest"'), "services: " .. document)
expect("GET", "/Models/heater", nil, 200, '"entrypoints":%["heat"%]')
expect("GET", "/Models/heater/fields/power", nil, 200, '"value":"2"')
expect("GET", "/Models/m1/fields/int32", nil, 200, '"value":"7"')
expect("POST", "/state", '{"id":0}', 422, "^Invalid json%.$")  -- already published

-- Run over HTTP; while the simulation executes, the Lua model's entry point is posted, its
-- field written and read on the scheduler's thread.
expect("POST", "/state", '{"id":4}', 200, "^$")
expect("GET", "/state", nil, 200, '"name":"SSK_Executing"')
expect("POST", "/Models/heater/fields/power", '{"value":"0500000000000000"}', 200, "^$")
expect("GET", "/Models/heater/fields/power", nil, 200, '"value":"5"')
expect("POST", "/scheduleQueue", '{"entrypoint":"/Models/heater/heat","immediate":true}', 200, "^$")
expect("POST", "/state", '{"id":3}', 200, "^$")
expect("GET", "/state", nil, 200, '"name":"SSK_Standby"')
check(sim.Models.heater.energy.Value == 5, "energy: " .. tostring(sim.Models.heater.energy.Value))
expect("GET", "/Models/heater/fields/energy", nil, 200, '"value":"5"')
os.remove(replyFile)
print("ok")
