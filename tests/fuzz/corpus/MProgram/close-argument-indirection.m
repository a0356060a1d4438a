s z="""NOSUCHDEVICE""" c @z
