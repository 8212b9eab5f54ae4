-- A simulation that a script grows while REST clients look its components up: the REST service
-- on 127.0.0.1 at a port the server picks and a model "parent" with a container "children", then
-- leaf models "x1", "x2", ... created one by one in the connected simulation, as a user's script
-- creates them, in the simulator's models or in the parent's children.
local corvanite = require 'corvanite_lua'

local grow = {}

-- Builds and connects the simulation from the test libraries in `lib`; gives the REST port.
function grow.build(lib)
    grow.sim = corvanite.CreateSimulator {
        lib = 'corvanite_kern',
        name = 'grow',
        libraries = { lib .. '/libcorvanite_testpkg.so', lib .. '/libcorvanite_rest.so' },
        components = {
            rest = { type = 'corvanite::rest::RestService', host = '127.0.0.1', port = 0 },
            parent = { type = 'testpkg::AllKinds' },
        },
        connections = {},
        schedule = {},
    }
    assert(grow.sim, 'the simulator could not be created')
    grow.sim:Publish()
    grow.sim:Configure()
    grow.sim:Connect()
    return grow.sim.Services.rest.port.Value
end

-- Creates the leaves "x<first>" .. "x<last>".
function grow.add(first, last)
    for i = first, last do
        assert(grow.sim:CreateComponent('testpkg::Leaf', 'x' .. i, ''), 'no leaf x' .. i)
    end
end

-- Creates the leaves "x<first>" .. "x<last>" in the parent's container "children".
function grow.addChildren(first, last)
    local parent = grow.sim.Models.parent
    for i = first, last do
        assert(parent:CreateChild('testpkg::Leaf', 'children', 'x' .. i, ''), 'no child x' .. i)
    end
end

function grow.run() grow.sim:Run() end
function grow.hold() grow.sim:Hold(true) end

return grow
