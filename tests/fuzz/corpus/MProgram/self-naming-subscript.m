s z="@z@(1)" w $d(@z)
