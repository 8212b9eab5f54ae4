-- Small checkers for the Lua test scripts; a failed check raises an error naming the caller's
-- line, which ends the shell with status 1.
local checks = {}

local function fail(message)
    error(message, 3)
end

function checks.check(condition, message)
    if not condition then
        fail(message or 'check failed')
    end
end

function checks.equal(actual, expected, what)
    if actual ~= expected then
        fail(string.format('%s: expected %s (%s), got %s (%s)', what or 'value', tostring(expected),
            math.type(expected) or type(expected), tostring(actual), math.type(actual) or type(actual)))
    end
end

-- A Lua pattern that matches exactly the text.
function checks.plain(text)
    return (string.gsub(text, '[%^%$%(%)%%%.%[%]%*%+%-%?]', '%%%0'))
end

-- The pattern of a fixed text raised at a script position ("<chunk>:<line>: " before it).
function checks.located(text)
    return '[^\n]*:%d+: ' .. checks.plain(text)
end

-- fn must raise an error whose whole text (tostring of the error value) matches the Lua
-- pattern; checks.plain(text) gives the pattern of a fixed text. Gives the text.
function checks.check_error(fn, pattern)
    local ok, err = pcall(fn)
    if ok then
        fail('no error, expected one matching: ' .. pattern)
    end
    err = tostring(err)
    if not string.find(err, '^' .. pattern .. '$') then
        fail('error "' .. err .. '" does not match: ' .. pattern)
    end
    return err
end

-- The usertype that a value was handed to Lua as, from sol2's text form "sol.<type>*: 0x...".
function checks.usertype(value)
    return string.match(tostring(value), '^sol%.([%w_:]+)%*?:')
end

-- A simulator of the stand-in kernel with the test package and the given components.
function checks.simulator(module, components, extra)
    local table = {lib = 'corvanite_kern', libraries = {'./libcorvanite_testpkg.so'},
                   components = components or {}}
    for key, value in pairs(extra or {}) do
        table[key] = value
    end
    return module.CreateSimulator(table), table
end

return checks
