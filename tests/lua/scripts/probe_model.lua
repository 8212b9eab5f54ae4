-- A Lua model for the lifecycle script: its hooks use the LuaModel usertype's own methods.
model = {}

function model.publish(self)
    self:Publish({state = {count = 0}})
end

function model.connect(self)
    self:AddEntryPoint('probe', 'counts its calls', function(m)
        m.count = m.count + 1
    end)
end
