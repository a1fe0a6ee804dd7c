# orvenna_library(<name> [OBJECT] FOLDER <folder> SOURCES <cpp...> HEADERS <h...>
#                 [PRIVATE_HEADERS <h...>])
#
# A library of one folder that exposes only its own headers: HEADERS are reachable to what links
# it as "<folder>/<header>", PRIVATE_HEADERS only to its own sources. Both are symbolic links in
# the build tree, so a file can include nothing of a library it does not link. Without SOURCES
# the library is headers only (an interface library).
function(orvenna_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OBJECT" "FOLDER" "SOURCES;HEADERS;PRIVATE_HEADERS")
  if(NOT arg_SOURCES)
    set(public_root ${PROJECT_BINARY_DIR}/include/${name})
    file(MAKE_DIRECTORY ${public_root}/${arg_FOLDER})
    foreach(header IN LISTS arg_HEADERS)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_root}/${arg_FOLDER}/${header}
           SYMBOLIC)
    endforeach()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${public_root})
    return()
  endif()
  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  endif()
  add_library(${name} ${kind} ${arg_SOURCES})
  set(public_root ${PROJECT_BINARY_DIR}/include/${name})
  set(private_root ${PROJECT_BINARY_DIR}/include/${name}-private)
  file(MAKE_DIRECTORY ${public_root}/${arg_FOLDER} ${private_root}/${arg_FOLDER})
  foreach(header IN LISTS arg_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_root}/${arg_FOLDER}/${header}
         SYMBOLIC)
  endforeach()
  foreach(header IN LISTS arg_PRIVATE_HEADERS)
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${private_root}/${arg_FOLDER}/${header}
         SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${public_root} PRIVATE ${private_root})
  target_link_libraries(${name} PRIVATE orvenna_warnings)
endfunction()
