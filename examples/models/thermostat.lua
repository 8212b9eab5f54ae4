-- A thermostat with hysteresis: switches the heater on below the band, off above it.
model = {}

function model.publish(m)
    m:Publish {
        input = { temperature_K = 273.15 },
        state = { setpoint_K = 293.15, band_K = 0.5 },
        output = { command = 0 },
    }
end

function model.connect(m)
    m:AddEntryPoint("step", "Switches the heater around the set point", function(self)
        if self.temperature_K < self.setpoint_K - self.band_K then
            self.command = 1
        elseif self.temperature_K > self.setpoint_K + self.band_K then
            self.command = 0
        end
    end)
end
