-- A model whose entry point `step` counts its executions and makes some garbage each time,
-- so that the collector of its Lua state works while the simulation runs.
model = {
    publish = function(m)
        m:Publish { output = { count = 0 } }
    end,
    configure = function(m)
        m:AddEntryPoint("step", "counts and churns", function(self)
            local scratch = {}
            for i = 1, 32 do
                scratch[i] = tostring(i)
            end
            self.count = self.count + 1
        end)
    end,
}
