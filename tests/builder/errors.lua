-- Failures of the builder's phases reach the script as Lua errors with the binding's texts, and
-- the simulator stays usable once the table is put right.
local t = require 'checks'
local Smp = require('corvanite_lua')

local tableError = ': value is not a table or a userdata that can behave like one'
    .. ' (type check failed in constructor)'
local package = os.getenv('TESTPKG')

t.check_error(function() Smp.CreateSimulator({ lib = 'corvanite_kern', components = {} }) end,
    t.plain('stack index -1, expected table, received nil' .. tableError))

-- A value other than a string that a metamethod raises reaches pcall as it was raised.
local raised = {}
local function raise() error(raised) end
local ok, err = pcall(Smp.CreateSimulator, setmetatable({}, { __index = raise }))
t.check(not ok and err == raised, 'raised while lib is read: ' .. tostring(err))

local config = {
    lib = 'corvanite_kern',
    libraries = { package },
    components = { a = { type = 'testpkg::AllKinds', int32 = 'x' } },
    connections = {},
    schedule = {},
}
local sim = Smp.CreateSimulator(config)
sim:Publish()
t.check_error(function() sim:Configure() end,
    t.plain('stack index -1, expected number, received string: not a numeric type '))
config.components.a.int32 = nil
config.components.a.int32Array3 = setmetatable({}, {
    __len = function()
        error('no length here', 0)
    end,
})
t.check_error(function() sim:Configure() end, t.plain('no length here'))
config.components.a.int32Array3 = setmetatable({}, { __len = raise })
ok, err = pcall(sim.Configure, sim)
t.check(not ok and err == raised, 'raised while an initial value is read: ' .. tostring(err))
config.components.a.int32Array3 = { 4, 5, 6 }
config.components.a.int32 = 7
sim:Configure()
t.check(sim.Models.a.int32.Value == 7, 'int32 after the second Configure')

local stringError = t.plain('stack index -1, expected string, received number')
config.connections = { ['/Models/a/inInt32'] = 5 }
t.check_error(function() sim:Connect() end, stringError)
config.connections = { ['/Models/a/inInt32'] = '/Models/a/outInt32' }
config.schedule = { { cycleTime_ms = 1 } }
t.check_error(function() sim:Connect() end, stringError)
config.schedule = { ['/Models/a/step'] = { cycleTime_ms = 1 } }
sim:Connect()
print('ok')
