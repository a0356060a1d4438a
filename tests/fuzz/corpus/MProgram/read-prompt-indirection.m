s z="""prompt:"",b:0" r @z
