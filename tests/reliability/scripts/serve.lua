-- Serves a simulator named "sim" over REST on 127.0.0.1 at a port the server picks, prints
-- "REST port <n>" and leaves the simulation executing while the shell's prompt reads its input.
-- Its model m1 (the test package's AllKinds) has a field int32 that a page may write.
local corvanite = require 'corvanite_lua'
local lib = assert(os.getenv('CORVANITE_LIB'), 'CORVANITE_LIB names the folder of the test libraries')

sim = corvanite.CreateSimulator {
    lib = 'corvanite_kern',
    name = 'sim',
    description = 'Simulator served to a browser',
    libraries = { lib .. '/libcorvanite_testpkg.so', lib .. '/libcorvanite_rest.so' },
    components = {
        m1 = { type = 'testpkg::AllKinds', int32 = 7 },
        rest = {
            type = 'corvanite::rest::RestService',
            description = 'Remote access',
            family = 2,
            host = '127.0.0.1',
            port = 0,
        },
    },
    connections = {},
    schedule = {},
}
assert(sim, 'the simulator could not be created')
sim:Publish()
sim:Configure()
sim:Connect()
sim:Run()
print('REST port ' .. sim.Services.rest.port.Value)
