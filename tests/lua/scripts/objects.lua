-- Walking the SMP object tree: key look-up, most specific usertypes, names by position,
-- equality, read-only properties and the operations of each usertype.
local t = require 'checks'
local m = require 'libcorva_lua'

local sim = t.simulator(m, {
    a = {type = 'testpkg::AllKinds', description = 'all kinds'},
    s = {type = 'testpkg::Service', description = 'a service'},
})
t.check(sim, 'simulator made')
sim:Publish()
local a = sim.Models.a
t.check(a:CreateChild('testpkg::Leaf', 'children', 'first', 'one'), 'first child')
t.check(a:CreateChild('testpkg::Leaf', 'children', 'second', 'two'), 'second child')
local first, second = a.children.first, a.children.second

-- Each object comes out as the most specific usertype that objectIndex and Parent offer.
local usertypes = {
    {sim, 'Smp::ISimulator'},
    {sim.Models, 'Smp::IObject'},
    {a, 'Smp::IComponent'},
    {first, 'Smp::IComponent'},
    {a.int32, 'Smp::IField'},
    {a.outInt32, 'Smp::IOutputField'},
    {a:GetField('outInt32'), 'Smp::IField'},
    {a.step, 'Smp::IEntryPoint'},
    {a.children, 'Smp::IObject'},
    {sim.Services.Resolver, 'Smp::Services::IResolver'},
    {sim.Services.Scheduler, 'Smp::IComponent'},
    {sim.Services.LuaBuilder, 'Smp::IComponent'},
    {sim:GetScheduler(), 'Smp::Services::IScheduler'},
    {sim:GetTimeKeeper(), 'Smp::Services::ITimeKeeper'},
    {sim:GetResolver(), 'Smp::Services::IResolver'},
    {sim:GetEventManager(), 'Smp::Services::IEventManager'},
    {sim:GetResolver():ResolveAbsolute('/Models/a'), 'Smp::IObject'},
    {sim:CreateComponent('testpkg::Leaf', 'made', 'by script'), 'Smp::IComponent'},
    {a.Parent, 'Smp::ISimulator'},
    {first.Parent, 'Smp::IComponent'},
    {a.children.Parent, 'Smp::IComponent'},
    {sim.Models.Parent, 'Smp::ISimulator'},
    {a.outInt32.Parent, 'Smp::IComponent'},
}
for i, case in ipairs(usertypes) do
    t.equal(t.usertype(case[1]), case[2], 'usertype of case ' .. i)
end
t.equal(sim.Parent, nil, 'no parent above the simulator')
t.equal(sim.Models.made.Description, 'by script', 'CreateComponent added a model')
t.equal(sim:CreateComponent('no::Such', 'x', ''), nil, 'no factory of that type')

-- Bound keys first, then the bases' keys, then objectIndex.
t.equal(a.Name, 'a', 'Name')
t.equal(a.Description, 'all kinds', 'Description')
t.equal(a.State, 1, 'State after Publish')
t.equal(sim.State, 0, 'simulator State')
t.equal(a.Type, 'N7testpkg8AllKindsE', 'Type')
t.equal(a.nothing, nil, 'an unknown name asks GetChild')
t.equal(a:GetField('outInt32').Connect, nil, 'IField binds no Connect')
t.equal(type(a.outInt32.Connect), 'function', 'IOutputField binds Connect')
t.equal(a.outInt32.Name, 'outInt32', 'base keys of an output field')
t.equal(a.outInt32.Description, 'Output', 'Description of an output field')
t.equal(a.outInt32.Parent.Name, 'a', 'Parent of an output field')
t.equal(a.step.Name, 'step', 'entry point name')
t.equal(a.step.nothing, nil, 'an entry point has no index fallback')

-- Positions: key i names "[i-1]" on 32 bits; other keys name "".
local positions = {
    {1, first}, {2, second}, {3, nil}, {0, nil}, {-1, nil}, {2 ^ 32 + 1, nil},
    {math.tointeger(2 ^ 32 + 1), first}, {math.tointeger(2 ^ 32 + 2), second},
    {2.0, nil}, {1.5, nil}, {true, nil}, {'', nil},
}
for i, case in ipairs(positions) do
    t.check(a.children[case[1]] == case[2], 'position case ' .. i)
end
t.equal(sim.Models[1], a, 'first model by position')

-- Equality and identity.
t.check(a == sim.Models.a, 'the same component twice')
t.check(a:GetField('outInt32') == a.outInt32, 'field and output field, same object')
t.check(a ~= sim and a ~= first and a ~= 1, 'other objects')
t.equal(a:GetField('outInt32').RawPtr, a.outInt32.RawPtr, 'RawPtr whatever the usertype')
t.equal(sim:GetScheduler().RawPtr, sim.Services.Scheduler.RawPtr, 'RawPtr of the scheduler')
t.equal(math.type(a.RawPtr), 'integer', 'RawPtr is an integer')
t.check(a.RawPtr ~= first.RawPtr, 'RawPtr of other objects')

-- Assignments.
local readonly = t.located('sol: cannot write to a readonly property')
for _, key in ipairs{'Name', 'Description', 'Parent', 'RawPtr', 'Type', 'State'} do
    t.check_error(function() a[key] = 1 end, readonly)
end
t.check_error(function() sim.State = 1 end, readonly)
local noNewIndex = t.located('sol: cannot set (new_index) into this object: no defined ' ..
    'new_index operation on usertype')
t.check_error(function() a.anything = 1 end, noNewIndex)
t.check_error(function() a.step.anything = 1 end, noNewIndex)
a.GetField = 5
t.equal(a:GetField('int32').Name, 'int32', 'assigning to a method key changes nothing')

-- Operations of components that are neither entry point publishers nor composites.
local s = sim.Services.s
t.equal(s:GetEntryPoint('step'), nil, 'GetEntryPoint of a non-publisher')
t.equal(s:GetEntryPoints(), nil, 'GetEntryPoints of a non-publisher')
t.equal(s:GetContainer('children'), nil, 'GetContainer of a non-composite')
t.equal(s:GetContainers(), nil, 'GetContainers of a non-composite')
t.equal(a:GetEntryPoint('step'), a.step, 'GetEntryPoint')
t.check(a:GetEntryPoints() and a:GetContainer('children') and a:GetContainers(), 'collections')
t.equal(a:GetEntryPoint('nothing'), nil, 'no such entry point')
t.equal(a:GetField('nothing'), nil, 'no such field')
t.check_error(function() return #a:GetFields() end, t.located("sol: cannot call 'end' on type " ..
    "'Smp::ICollection<Smp::IField>': it is not recognized as a container"))
t.check_error(function() pairs(a) end, t.plain("sol: cannot call '__pairs/pairs' on type " ..
    "'sol::as_container_t<Smp::IComponent>': it is not recognized as a container"))

-- CreateChild reports every failure by false.
t.equal(s:CreateChild('testpkg::Leaf', 'children', 'c', ''), false, 'not a composite')
t.equal(a:CreateChild('testpkg::Leaf', 'nothing', 'c', ''), false, 'no such container')
t.equal(a:CreateChild('no::Such', 'children', 'c', ''), false, 'no such factory')
t.equal(a:CreateChild('testpkg::Twin', 'others', 'twin', 'from the leaf twin'), true, 'twins')
t.equal(a.others.twin.Description, 'from the leaf twin', 'the child is in the container')
t.check_error(function() a:CreateChild('testpkg::Leaf', 'children', 3, '') end,
    t.located("stack index 4, expected string, received number: (bad argument into " ..
        "'bool(Smp::IComponent*, const char*, const char*, const char*, const char*)')"))

-- Argument checks of the binding.
local scheduler = sim:GetScheduler()
local addEvent = "(bad argument into 'long int(const Smp::IEntryPoint*, long int, long int, " ..
    "long int)')"
local notInteger = 'not a numeric type that fits exactly an integer (number maybe has ' ..
    'significant decimals) '
t.check_error(function() scheduler:AddSimulationTimeEvent(a.step, 1.5, 0, 0) end,
    t.located('stack index 3, expected number, received number: ' .. notInteger .. addEvent))
t.check_error(function() scheduler:AddSimulationTimeEvent(a.step, 1.0, 0, 0) end,
    t.located('stack index 3, expected number, received number: ' .. notInteger .. addEvent))
-- sol2 gives a string the integer reason, which begins with the reason for non-numbers.
t.check_error(function() scheduler:AddSimulationTimeEvent(a.step, '1', 0, 0) end,
    t.located('stack index 3, expected number, received string: ' .. notInteger .. addEvent))
t.equal(math.type(scheduler:AddSimulationTimeEvent(a.step, 1, 0, 0)), 'integer', 'event id')
t.check_error(function() sim:Hold(nil) end, t.located('stack index 2, expected boolean, ' ..
    "received nil: (bad argument into 'void(bool)')"))
t.check_error(function() sim:Store(1) end, t.located('stack index 2, expected string, ' ..
    "received number: (bad argument into 'void(const char*)')"))
local createInstance = "(bad argument into 'Smp::IComponent*(const Smp::Uuid&, const char*, " ..
    "const char*, Smp::IComposite*)')"
t.check_error(function() sim:CreateInstance('uuid', 'n', '', nil) end,
    t.located('stack index 2, expected userdata, received string: value is not a valid ' ..
        'userdata ' .. createInstance))
t.check_error(function() sim:CreateInstance(m.GenerateUuid('x'), 'n', '', a) end,
    t.located('stack index 5, expected userdata, received sol.Smp::IComponent*: value at this ' ..
        'index does not properly reflect the desired type ' .. createInstance))
t.check_error(function() a.outInt32:Connect(a.step) end,
    t.located('stack index 2, expected userdata, received sol.Smp::IEntryPoint*: value at this ' ..
        "index does not properly reflect the desired type (bad argument into " ..
        "'void(Smp::IField*)')"))
t.equal(sim:CreateInstance(m.GenerateUuid('no factory'), 'n', '', sim), nil, 'no factory')
t.equal(sim:GetEventManager():QueryEventId('SMP_EnterExecuting'), 6, 'QueryEventId')
t.equal(sim:GetEventManager():QueryEventId('nothing'), -1, 'QueryEventId of no event')
local resolver = sim:GetResolver()
t.equal(resolver:ResolveRelative('..', a.outInt32).RawPtr, a.RawPtr, 'output field as sender')
t.equal(resolver:ResolveAbsolute('/Models/a/int32').RawPtr, a.int32.RawPtr, 'ResolveAbsolute')
t.equal(resolver:ResolveAbsolute('/Models/none'), nil, 'nothing resolved')

-- Calls without their object.
a.step.Execute()
t.check_error(function() sim.Run() end, t.located("sol: received nil for 'self' argument (use " ..
    "':' for accessing member functions, make sure member variables are preceeded by the " ..
    "actual object with '.' syntax)"))
t.check_error(function() return m.Smp.IObject.Name end,
    t.located("sol: 'self' argument is lua_nil (bad '.' access?)"))
t.equal(a.GetEntryPoint(nil, 'step'), nil, 'GetEntryPoint without its object')
t.equal(a.CreateChild(nil, 'testpkg::Leaf', 'children', 'c', ''), false, 'no component')
t.equal(sim.CreateComponent(nil, 'testpkg::Leaf', 'c', ''), nil, 'no simulator')

print('ok')
