s z="@y",y="@z" s x=@z
