s z="@z" s @z=1
