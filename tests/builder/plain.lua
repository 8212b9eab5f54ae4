-- A scheduler without the start-on-event extension: the event keys have no effect.
local Smp = require('corvanite_lua')

local sim = Smp.CreateSimulator({
    lib = 'corvanite_kern_plain',
    libraries = { os.getenv('TESTPKG') },
    components = { a = { type = 'testpkg::AllKinds' } },
    connections = {},
    schedule = {
        ['/Models/a/step'] = {
            cycleTime_ms = 10,
            startOnEvent = 'SMP_EnterExecuting',
            stopOnEvent = 'Nope',
        },
    },
})
assert(sim ~= nil, 'no simulator from the plain kernel')
sim:Publish()
sim:Configure()
sim:Connect()
print('plain checked')
