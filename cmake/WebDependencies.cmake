# What the web build links, compiled for WebAssembly by scripts/web-setup.sh
# into QUIRVAN_WEB_DEPS; nlohmann-json is header-only and comes from Debian.
set(QUIRVAN_WEB_DEPS ${CMAKE_BINARY_DIR}/deps/prefix CACHE PATH
    "Prefix of the libraries built for WebAssembly")
set(QUIRVAN_JSON_INCLUDE /usr/include CACHE PATH "Directory holding nlohmann/json.hpp")

# Each library as an imported target of the name the native build uses.
function(quirvan_web_library target file)
  set(library ${QUIRVAN_WEB_DEPS}/lib/${file})
  if(NOT EXISTS ${library})
    message(FATAL_ERROR "${library} is missing: run scripts/web-setup.sh")
  endif()
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library}
                                             INTERFACE_INCLUDE_DIRECTORIES ${QUIRVAN_WEB_DEPS}/include)
endfunction()
quirvan_web_library(quirvan_web_samplerate libsamplerate.a)
quirvan_web_library(ZLIB::ZLIB libz.a)

# Only the one header folder: the rest of /usr/include is the build machine's.
set(json_headers ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_headers})
file(CREATE_LINK ${QUIRVAN_JSON_INCLUDE}/nlohmann ${json_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${json_headers}
  INTERFACE_INCLUDE_DIRECTORIES ${json_headers})

# toml++ is header-only too: the options read the config file with it.
set(QUIRVAN_TOMLPP_INCLUDE /usr/include CACHE PATH "Directory holding toml++/toml.h")
set(toml_headers ${CMAKE_BINARY_DIR}/toml-include)
file(MAKE_DIRECTORY ${toml_headers})
file(CREATE_LINK ${QUIRVAN_TOMLPP_INCLUDE}/toml++ ${toml_headers}/toml++ SYMBOLIC)
add_library(PkgConfig::TOMLPP INTERFACE IMPORTED)
set_target_properties(PkgConfig::TOMLPP PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${toml_headers}
  INTERFACE_INCLUDE_DIRECTORIES ${toml_headers})

# The page downloads the code: -O2, as fast as -O3 here and compressed as small as -Os.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
add_link_options($<$<CONFIG:Release>:-O2>)
