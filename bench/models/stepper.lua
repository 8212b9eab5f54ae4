-- A model stepped by the scheduler while the REST benchmark reads its field: one Float64
-- field, updated at each step.
model = {}

function model.publish(m)
    m:Publish { output = { temperature_K = 273.15 } }
end

function model.connect(m)
    m:AddEntryPoint("step", "Warms the field a little", function(self)
        self.temperature_K = self.temperature_K + 0.001
    end)
end
