s l="x" r @l
