-- A scheduler without the start-on-event extension: the event keys have no effect. The kernel is
-- named by its path in the library directory (the directory the test runs in): a bare name
-- relies on the loader's run path, which a sanitizer's interception of dlopen does not apply.
local Smp = require('corvanite_lua')

local sim = Smp.CreateSimulator({
    lib = './libcorvanite_kern_plain.so',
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
print('ok')
