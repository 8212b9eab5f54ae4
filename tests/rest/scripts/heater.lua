-- A heater: its entry point `heat` adds `power` to `energy`.
model = {
    publish = function(m)
        m:Publish { input = { power = 2 }, output = { energy = 0 } }
    end,
    configure = function(m)
        m:AddEntryPoint("heat", "adds power to energy", function(self)
            self.energy = self.energy + self.power
        end)
    end,
}
