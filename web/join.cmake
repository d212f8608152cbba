# The page's scripts joined into one, each as it is, in the order given.
#   cmake -DOUT=quirvan-page.js "-DPARTS=a.js;b.js" -P join.cmake
set(joined "")
foreach(part ${PARTS})
  file(READ ${part} text)
  get_filename_component(name ${part} NAME)
  string(APPEND joined "// ---- ${name}\n${text}\n")
endforeach()
file(WRITE ${OUT} "${joined}")
