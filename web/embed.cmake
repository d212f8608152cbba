# embed.html: index.html for an archive's own page, told so by its data-page
# (web/quirvan-page.js and quirvan.css then show only what belongs in a frame).
#   cmake -DINDEX=index.html -DEMBED=embed.html -P embed.cmake
file(READ ${INDEX} page)
string(FIND "${page}" "<body data-page=\"index\">" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${INDEX}: no <body data-page=\"index\"> to make embed.html of")
endif()
string(REPLACE "<body data-page=\"index\">" "<body data-page=\"embed\">" page "${page}")
file(WRITE ${EMBED} "${page}")
