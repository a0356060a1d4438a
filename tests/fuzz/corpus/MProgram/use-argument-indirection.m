s z="$p" u @z w 1
