-- A Lua model with one state field, for the initial values of Lua models.
model = {}

function model.publish(self)
    self:Publish({state = {power_W = 40, gain = 0.5}})
end
