-- Demonstration: a thermal node heated by a heater under a thermostat, stepped at 10 Hz, with
-- the REST service on the loopback interface. Run it with scripts/demo.sh.
local corvanite = require 'corvanite_lua'

local lib = os.getenv('CORVANITE_LIB') or 'build/lib'
local models = os.getenv('CORVANITE_EXAMPLES') or 'examples'
local port = tonumber(os.getenv('CORVANITE_PORT') or '8080')

local function luaModel(name)
    return name .. '=' .. models .. '/models/' .. name .. '.lua'
end

sim = corvanite.CreateSimulator {
    lib = 'corvanite_kern',
    name = 'demo',
    description = 'Thermal node with heater and thermostat',
    libraries = { lib .. '/libcorvanite_lua.so', lib .. '/libcorvanite_rest.so' },
    components = {
        [luaModel('heater')] = { type = 'corvanite::lua::LuaModel', description = 'Heater' },
        [luaModel('node')] = { type = 'corvanite::lua::LuaModel', description = 'Thermal node' },
        [luaModel('thermostat')] = { type = 'corvanite::lua::LuaModel', description = 'Thermostat' },
        rest = {
            type = 'corvanite::rest::RestService',
            description = 'Remote access',
            family = 2,
            host = '127.0.0.1',
            port = port,
        },
    },
    connections = {
        ['/Models/node/heat_W'] = '/Models/heater/heat_W',
        ['/Models/thermostat/temperature_K'] = '/Models/node/temperature_K',
        ['/Models/heater/command'] = '/Models/thermostat/command',
    },
    schedule = {
        { name = '/Models/thermostat/step', cycleTime_ms = 100 },
        { name = '/Models/heater/step', cycleTime_ms = 100 },
        { name = '/Models/node/step', cycleTime_ms = 100 },
    },
}
if sim == nil then
    error('the simulator could not be created')
end

sim:Publish()
sim:Configure()
sim:Connect()
sim:Run()

-- The service's port field holds the port its server listens on, 0 when the server could not
-- start (the log line "Can't start the HTTP server on ..." says why).
local listening = sim.Services.rest.port.Value
if listening ~= 0 then
    print(string.format('Simulator "%s" executing; REST on http://127.0.0.1:%d/api/v1/%s',
        sim.Name, listening, sim.Name))
else
    print(string.format('Simulator "%s" executing, without REST: its server did not start on port %d',
        sim.Name, port))
end
print('At the prompt: sim:Hold(true); print(sim.Models.node.temperature_K.Value); sim:Run()  -- Ctrl-D quits')
