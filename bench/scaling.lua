-- The simulation of the scaling benchmark: `n` leaf models, each with an initial value and a
-- scheduled entry point, and the REST service on the loopback interface. Returns the steps
-- that the benchmark times, in order.
return function(n, lib, port)
    local components = {
        rest = {
            type = 'corvanite::rest::RestService',
            family = 2,
            host = '127.0.0.1',
            port = port,
        },
    }
    local schedule = {}
    for i = 1, n do
        components['leaf' .. i] = { type = 'testpkg::Leaf', value = i }
        schedule[i] = { name = '/Models/leaf' .. i .. '/tick', cycleTime_ms = 1000 }
    end
    local simulation = {
        lib = 'corvanite_kern',
        name = 'scale',
        libraries = { lib .. '/libcorvanite_testpkg.so', lib .. '/libcorvanite_rest.so' },
        components = components,
        connections = {},
        schedule = schedule,
    }
    local corvanite = require 'corvanite_lua'
    local sim
    return {
        { 'CreateSimulator', function()
            sim = corvanite.CreateSimulator(simulation)
            assert(sim, 'the simulator could not be created')
        end },
        { 'Publish', function() sim:Publish() end },
        { 'Configure', function() sim:Configure() end },
        { 'Connect', function() sim:Connect() end },
    }
end
