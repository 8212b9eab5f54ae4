-- A counter: its output field `count` grows by one at each execution of its entry point `step`.
model = {
    publish = function(m)
        m:Publish { output = { count = 0 } }
    end,
    configure = function(m)
        m:AddEntryPoint("step", "increments count", function(self)
            self.count = self.count + 1
        end)
    end,
}
