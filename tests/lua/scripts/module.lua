-- The module table, its Uuid values and the base library it opens.
local t = require 'checks'
local m = require 'libcorva_lua'
local again = require 'corvanite_lua'

local function keys(tbl)
    local list = {}
    for key in pairs(tbl) do
        list[#list + 1] = key
    end
    table.sort(list)
    return table.concat(list, ' ')
end

for _, module in ipairs{m, again} do
    t.equal(keys(module), 'CreateSimulator GenerateUuid Smp Uuid', 'module keys')
    t.equal(keys(module.Smp), 'IComponent IEntryPoint IEventManager IField IObject ' ..
        'IOutputField IResolver IScheduler ISimulator ITimeKeeper LuaModel', 'Smp keys')
    for _, name in ipairs{'Uuid', 'GenerateUuid', 'CreateSimulator'} do
        t.equal(debug.getinfo(module[name], 'S').what, 'C', name .. ' is a C function')
    end
end
t.check(m ~= again, 'each module name gives a table of its own')

-- Uuid values: copies with equality, ordering and text form only.
local text = '01234567-89ab-cdef-0123-456789abcdef'
local u = m.Uuid(text)
t.equal(tostring(u), text, 'text form')
t.check(m.Uuid(text) == u, 'same text, equal uuids')
t.check(m.Uuid(text .. '\0ignored') == u, 'the text ends at its first NUL')
t.check(m.Uuid('01234567-89AB-CDEF-0123-456789ABCDEF') == u, 'upper case digits')
t.check(u ~= 1 and u ~= text and u ~= m.Smp, 'unequal to what is not a uuid')
t.check(m.GenerateUuid('name') == m.GenerateUuid('name'), 'generated from the same text')
t.check(m.GenerateUuid('a\0b') == m.GenerateUuid('a'), 'generated from the text up to NUL')
t.check(m.GenerateUuid('a') ~= m.GenerateUuid('b'), 'generated from other texts')
local low, high = m.Uuid('00000000-0000-0000-0000-000000000001'), m.Uuid(text)
t.check(low < high and not (high < low) and not (low < low), '< orders uuids')
local meta = getmetatable(u)
t.check(meta.__eq and meta.__lt and meta.__tostring and meta.__gc, 'uuid metamethods')
t.check(meta.__le == nil and meta.__index == nil, 'no __le and no __index')
t.check_error(function() return u.x end, t.located("attempt to index a sol.Smp::Uuid value (upvalue 'u')"))
t.check_error(function() pairs(u) end, t.plain("sol: cannot call '__pairs/pairs' on type " ..
    "'sol::as_container_t<Smp::Uuid>': it is not recognized as a container"))
t.check_error(function() m.Uuid('not a uuid') end,
    t.plain("invalid uuid text 'not a uuid': expected 8-4-4-4-12 hexadecimal digits"))
t.check_error(function() m.Uuid(42) end, t.located("stack index 1, expected string, received " ..
    "number: (bad argument into 'Smp::Uuid(const char*)')"))

-- The entry opens the base library again when it is not loaded under "base".
package.loaded.base = nil
base = nil
local print0 = print
print = nil
package.loaded.libcorva_lua = nil
require 'libcorva_lua'
t.equal(print, print0, 'print is restored')
t.equal(base, _G, 'base is the global table')

print('ok')
