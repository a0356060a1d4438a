s z="@z" k @z
