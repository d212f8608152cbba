# The page with the scripts it names as <script src="NAME"></script> written
# into it, so that they run as the page's head is read, without a request of
# their own that would hold the rest of the page back.
#   cmake -DIN=index.html -DOUT=site/index.html "-DSCRIPTS=a.js;b.js" -P inline.cmake
file(READ ${IN} page)
foreach(script ${SCRIPTS})
  get_filename_component(name ${script} NAME)
  set(tag "<script src=\"${name}\"></script>")
  string(FIND "${page}" "${tag}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${IN}: no ${tag} to write ${name} into")
  endif()
  file(READ ${script} text)
  string(REPLACE "${tag}" "<script>\n${text}</script>" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")
