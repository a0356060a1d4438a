s z="@z" w @z
