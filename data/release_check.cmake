# Run by a test (cmake -P): the newest release is one and the same in
# debian/changelog, the metadata (METAINFO) and the project's VERSION.
file(STRINGS "${CHANGELOG}" entries REGEX "^[a-z0-9.+-]+ \\(")
file(STRINGS "${CHANGELOG}" trailers REGEX "^ -- ")
list(GET entries 0 entry)
list(GET trailers 0 trailer)
string(REGEX MATCH "\\(([^)-]+)[^)]*\\)" ignored "${entry}")
set(changelog_version "${CMAKE_MATCH_1}")
string(REGEX MATCH ">  [A-Za-z]+, ([0-9]+) ([A-Za-z]+) ([0-9]+) " ignored "${trailer}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
string(LENGTH "${month}" width)
if(width EQUAL 1)
  set(month "0${month}")
endif()
set(day "${CMAKE_MATCH_1}")
string(LENGTH "${day}" width)
if(width EQUAL 1)
  set(day "0${day}")
endif()
set(changelog_date "${CMAKE_MATCH_3}-${month}-${day}")

file(READ "${METAINFO}" metainfo)
string(REGEX MATCH "<release version=\"([^\"]+)\" date=\"([^\"]+)\"" ignored "${metainfo}")
set(release_version "${CMAKE_MATCH_1}")
set(release_date "${CMAKE_MATCH_2}")

if(NOT changelog_version STREQUAL VERSION OR NOT release_version STREQUAL VERSION
   OR NOT release_date STREQUAL changelog_date)
  message(FATAL_ERROR "the newest release differs: debian/changelog ${changelog_version} of "
                      "${changelog_date}, the metadata ${release_version} of ${release_date}, "
                      "the project ${VERSION}")
endif()
