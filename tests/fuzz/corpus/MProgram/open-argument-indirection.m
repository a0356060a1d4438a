s z="""NOSUCHDEVICE"":0" o @z w $t
