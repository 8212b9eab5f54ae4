-- A thermal node: one heat capacity, heated by its input and losing heat to its environment.
model = {}

local dt_s = 0.1 -- the node is stepped at 10 Hz

function model.publish(m)
    m:Publish {
        input = { heat_W = 0.0 },
        state = { capacity_J_K = 50.0, conductance_W_K = 0.5, environment_K = 273.15 },
        output = { temperature_K = 273.15 },
    }
end

function model.connect(m)
    m:AddEntryPoint("step", "Integrates the node temperature over one step", function(self)
        local loss = self.conductance_W_K * (self.temperature_K - self.environment_K)
        self.temperature_K = self.temperature_K + dt_s * (self.heat_W - loss) / self.capacity_J_K
    end)
end
