-- The simulation that the REST benchmark loads: a stepped Lua model and the REST service on
-- the loopback interface. The load runs in the command BENCH_HOOK, called with "stopped"
-- once the simulation is connected, then with "executing" while it runs.
local corvanite = require 'corvanite_lua'

local lib = assert(os.getenv('BENCH_LIB'), 'BENCH_LIB names the build tree\'s lib directory')
local hook = assert(os.getenv('BENCH_HOOK'), 'BENCH_HOOK names the load command')
local models = assert(os.getenv('BENCH_MODELS'), 'BENCH_MODELS names the benchmark models')
local port = tonumber(os.getenv('BENCH_PORT') or '18180')

sim = corvanite.CreateSimulator {
    lib = 'corvanite_kern',
    name = 'bench',
    description = 'REST benchmark',
    libraries = { lib .. '/libcorvanite_lua.so', lib .. '/libcorvanite_rest.so' },
    components = {
        ['stepper=' .. models .. '/stepper.lua'] = { type = 'corvanite::lua::LuaModel' },
        rest = {
            type = 'corvanite::rest::RestService',
            family = 2,
            host = '127.0.0.1',
            port = port,
        },
    },
    connections = {},
    schedule = { { name = '/Models/stepper/step', cycleTime_ms = 10 } },
}
assert(sim, 'the simulator could not be created')

sim:Publish()
sim:Configure()
sim:Connect()

local function load(phase)
    if not os.execute(hook .. ' ' .. phase) then
        error('the load of the phase "' .. phase .. '" failed')
    end
end

load('stopped')
sim:Run()
load('executing')
sim:Hold(true)
