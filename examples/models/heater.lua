-- An electric heater: gives its full power while commanded on.
model = {}

function model.publish(m)
    m:Publish {
        input = { command = 0 },        -- 1: on, 0: off
        state = { power_W = 40.0 },
        output = { heat_W = 0.0 },
    }
end

function model.connect(m)
    m:AddEntryPoint("step", "Computes the heat flow from the command", function(self)
        self.heat_W = self.command * self.power_W
    end)
end
