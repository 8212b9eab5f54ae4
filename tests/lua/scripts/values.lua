-- Field values through the Value property: every conversion, read back, or its error.
local t = require 'checks'
local m = require 'libcorva_lua'

local sim = t.simulator(m, {a = {type = 'testpkg::AllKinds'}})
sim:Publish()
local a = sim.Models.a

local function single(x)
    return string.unpack('f', string.pack('f', x))
end

local numberError = 'stack index -1, expected number, received string: not a numeric type '
local objectError =
    'stack index -1, expected number, received sol.Smp::IComponent*: not a numeric type '

-- {field, assigned value, value read back or, for a failing assignment, the error text}
local cases = {
    {'char8', 'xyz', 'x'},
    {'char8', '', '\0'},
    {'char8', 65, 'stack index -1, expected string, received number'},
    {'bool', false, false},
    {'bool', true, true},
    {'bool', nil, 'stack index -1, expected boolean, received nil'},
    {'bool', 0, 'stack index -1, expected boolean, received number'},
    {'bool', 'true', 'stack index -1, expected boolean, received string'},
    {'int8', 200, -56},
    {'int8', -1.9, -1},
    {'int8', 127, 127},
    {'int8', '1', numberError},
    {'uint8', -1, 255},
    {'uint8', 256, 0},
    {'uint8', 255.9, 255},
    {'int16', 40000, -25536},
    {'int16', -32768, -32768},
    {'uint16', -1, 65535},
    {'uint16', 65536, 0},
    {'int32', 2147483647, 2147483647},
    {'int32', -3.7, -3},
    {'int32', '12', numberError},
    {'uint32', -1, 4294967295},
    {'uint32', 2 ^ 32, 0},
    {'int64', math.tointeger(2 ^ 53) + 1, math.tointeger(2 ^ 53)},
    {'int64', -5, -5},
    {'int64', 1.9, 1},
    {'uint64', 5, 5},
    {'uint64', 2 ^ 62, math.tointeger(2 ^ 62)},
    {'uint64', a, objectError},
    {'uint64', true, 'stack index -1, expected number, received boolean: not a numeric type '},
    {'float32', 0.1, single(0.1)},
    {'float32', 3, 3.0},
    {'float64', 0.1, 0.1},
    {'float64', 3, 3.0},
    {'float64', '0.5', numberError},
    {'duration', 1.5, 1},
    {'duration', -7, -7},
    {'datetime', 123456789, 123456789},
    {'string8', 'hello', 'hello'},
    {'string8', 'a\0b', 'a'},
    {'string8', 5, 'stack index -1, expected string, received number'},
    {'struct', 1, nil},
    {'opaque', 'anything', nil},
}
for i, case in ipairs(cases) do
    local field, value, expected = a[case[1]], case[2], case[3]
    local what = string.format('case %d (%s = %s)', i, case[1], tostring(value))
    local failing = type(expected) == 'string' and string.find(expected, 'stack index', 1, true)
    if failing then
        t.check_error(function() field.Value = value end, t.plain(expected))
    else
        field.Value = value
        t.equal(field.Value, expected, what)
        t.equal(math.type(field.Value), math.type(expected), what .. ' number subtype')
    end
end

-- Read-back edge cases.
a.uint64.Value = -1
t.check_error(function() return a.uint64.Value end,
    t.plain('integer value will be misrepresented in lua'))
a.uint64.Value = 2 ^ 63
t.check_error(function() return a.uint64.Value end,
    t.plain('integer value will be misrepresented in lua'))
a.uint64.Value = math.tointeger(2 ^ 62)
t.equal(a.uint64.Value, math.tointeger(2 ^ 62), 'uint64 within range')
t.equal(#a.char8.Value, 1, 'a char is one byte')

-- Members of a structure are fields of their own; the structure and arrays read as nil.
t.equal(a.struct.x.Value, 7, 'structure member')
a.struct.y.Value = 0.75
t.equal(a.struct.y.Value, 0.75, 'structure member written')
t.equal(a.struct.Value, nil, 'a structure reads as nil')
t.equal(a.int32Array3.Value, nil, 'an array reads as nil')

-- Arrays take a table of their size.
a.int32Array3.Value = {4, 5, 6}
a.float64Array1.Value = setmetatable({}, {__len = function() return 1 end,
                                         __index = function(_, i) return i * 0.5 end})
a.int16Array0.Value = {}
t.check_error(function() a.int32Array3.Value = {1, 2} end,
    t.plain('Lua table size 2 does not match field size 3'))
t.check_error(function() a.int32Array3.Value = 3 end,
    t.plain('stack index -1, expected table, received number: value is not a table or a ' ..
        'userdata that can behave like one (type check failed in constructor)'))
t.check_error(function() a.int32Array3.Value = {1, 'x', 3} end, t.plain(numberError))
t.check_error(function()
    a.int32Array3.Value = setmetatable({}, {__len = function() return 1.5 end})
end, t.plain('stack index -1, expected number, received number: not a numeric type that ' ..
    'fits exactly an integer (number maybe has significant decimals) '))
t.check_error(function()
    a.int32Array3.Value = setmetatable({}, {__len = function() error('no length') end})
end, t.located('no length'))
-- A value other than a string that the metamethod raises reaches pcall as it was raised.
local raised = {}
local ok, err = pcall(function()
    a.int32Array3.Value = setmetatable({}, {__len = function() error(raised) end})
end)
t.check(not ok and err == raised, 'raised while the length is read: ' .. tostring(err))
ok, err = pcall(function()
    a.int32Array3.Value = setmetatable({}, {__len = function() error(nil) end})
end)
t.check(not ok and err == nil, 'nil raised while the length is read: ' .. tostring(err))

print('ok')
