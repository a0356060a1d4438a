s z="i1=2:1:3" f @z w "ab"
