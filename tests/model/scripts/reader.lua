-- A reader: its input field `count` is fed by a connection; `look` copies it into `seen`.
model = {
    publish = function(m)
        m:Publish { input = { count = 0 }, state = { seen = -1 } }
    end,
    connect = function(m)
        m:AddEntryPoint("look", "copies count into seen", function(self)
            self.seen = self.count
        end)
    end,
}
