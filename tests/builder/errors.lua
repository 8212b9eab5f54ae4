-- Failures of the builder's phases reach the script as Lua errors with the binding's texts, and
-- the simulator stays usable once the table is put right.
local Smp = require('corvanite_lua')

local function check(condition, message)
    if not condition then
        error(message, 2)
    end
end

local function check_error(expected, fn, ...)
    local ok, err = pcall(fn, ...)
    check(not ok, 'no error where "' .. expected .. '" was expected')
    check(err == expected, 'error "' .. tostring(err) .. '" where "' .. expected .. '" was expected')
end

local tableError = ': value is not a table or a userdata that can behave like one'
    .. ' (type check failed in constructor)'
local package = os.getenv('TESTPKG')

check_error('stack index -1, expected table, received nil' .. tableError,
    Smp.CreateSimulator, { lib = 'corvanite_kern', components = {} })

local config = {
    lib = 'corvanite_kern',
    libraries = { package },
    components = { a = { type = 'testpkg::AllKinds', int32 = 'x' } },
    connections = {},
    schedule = {},
}
local sim = Smp.CreateSimulator(config)
sim:Publish()
check_error('stack index -1, expected number, received string: not a numeric type ',
    sim.Configure, sim)
config.components.a.int32 = nil
config.components.a.int32Array3 = setmetatable({}, {
    __len = function()
        error('no length here', 0)
    end,
})
check_error('no length here', sim.Configure, sim)
config.components.a.int32Array3 = { 4, 5, 6 }
config.components.a.int32 = 7
sim:Configure()
check(sim.Models.a.int32.Value == 7, 'int32 after the second Configure')

config.connections = { ['/Models/a/inInt32'] = 5 }
check_error('stack index -1, expected string, received number', sim.Connect, sim)
config.connections = { ['/Models/a/inInt32'] = '/Models/a/outInt32' }
config.schedule = { { cycleTime_ms = 1 } }
check_error('stack index -1, expected string, received number', sim.Connect, sim)
config.schedule = { ['/Models/a/step'] = { cycleTime_ms = 1 } }
sim:Connect()
print('errors checked')
