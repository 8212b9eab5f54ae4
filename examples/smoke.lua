-- A short check that the shell runs and finds the Lua module in the build tree.
local ok, module = pcall(require, 'corvanite_lua')
if not ok then
    print('corvanite: the Lua module corvanite_lua is not available: ' .. tostring(module))
    return
end
local names = {}
for name in pairs(module) do
    names[#names + 1] = name
end
table.sort(names)
print('corvanite: the Lua module corvanite_lua offers ' .. table.concat(names, ', '))
