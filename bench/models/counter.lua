-- A model whose entry point "step" only counts its calls: the least work an entry point can
-- do, so that a benchmark sees the cost of calling it.
model = {}

count = 0

function model.connect(m)
    m:AddEntryPoint("step", "Counts one call", function(self)
        count = count + 1
    end)
end
