# Rules for the update keys a build trusts (ORVENNA_UPDATE_PUBLIC_KEYS), shared by the
# top-level CMakeLists.txt and the test script CheckUpdateKeysTest.cmake.
#
# orvenna_update_key_problem(<out-var> <publisher-url> <key-list> <demo-key>)
#   Sets <out-var> to what is wrong with the key list, or to an empty string when it may be
#   used: the list must hold at least one key, each a minisign public key line, and the demo
#   key (whose secret half ships with the sources) is only for a publisher on this machine.

# The host of url, lower-cased: the part of the authority after any "user@" and before the
# port. A bracketed IPv6 host keeps its brackets.
function(orvenna_url_host out url)
  string(STRIP "${url}" rest)
  string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" rest "${rest}")
  # The authority ends at the path, query or fragment (a backslash counts as a slash, as web
  # engines read it).
  string(REGEX REPLACE "[/?#\\\\].*$" "" rest "${rest}")
  string(REGEX REPLACE "^.*@" "" rest "${rest}")
  if(rest MATCHES "^(\\[[0-9A-Fa-f:.]*\\])")
    set(host "${CMAKE_MATCH_1}")
  else()
    string(REGEX REPLACE ":.*$" "" host "${rest}")
  endif()
  string(TOLOWER "${host}" host)
  set(${out} "${host}" PARENT_SCOPE)
endfunction()

# Whether url names this machine: localhost, [::1] or an address of 127.0.0.0/8 written in full.
function(orvenna_url_is_loopback out url)
  orvenna_url_host(host "${url}")
  set(loopback FALSE)
  if(host STREQUAL "localhost" OR host STREQUAL "[::1]")
    set(loopback TRUE)
  elseif(host MATCHES "^127\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    set(loopback TRUE)
    foreach(part IN ITEMS "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
      string(LENGTH "${part}" digits)
      if(digits GREATER 3 OR part GREATER 255)
        set(loopback FALSE)
      endif()
    endforeach()
  endif()
  set(${out} ${loopback} PARENT_SCOPE)
endfunction()

function(orvenna_update_key_problem out url keys demo_key)
  set(problem "")
  set(count 0)
  set(has_demo FALSE)
  string(STRIP "${demo_key}" demo_key)
  foreach(key IN LISTS keys)
    string(STRIP "${key}" key)
    if(key STREQUAL "")
      continue()
    endif()
    math(EXPR count "${count} + 1")
    # 42 bytes ("Ed", the 8-byte id, the 32-byte key) in base64: 56 characters, of which the
    # first three are fixed by "Ed" up to two bits.
    string(LENGTH "${key}" length)
    if(NOT key MATCHES "^RW[QRST][A-Za-z0-9+/]+$" OR NOT length EQUAL 56)
      set(problem "ORVENNA_UPDATE_PUBLIC_KEYS: \"${key}\" is not a minisign public key (the 56-character base64 line that starts with \"RW\")")
      break()
    endif()
    if(key STREQUAL demo_key)
      set(has_demo TRUE)
    endif()
  endforeach()
  if(problem STREQUAL "" AND count EQUAL 0)
    set(problem "ORVENNA_UPDATE_PUBLIC_KEYS is empty: set it to the publisher's minisign public keys (the base64 line of each public key file, separated by ';')")
  endif()
  if(problem STREQUAL "" AND has_demo)
    orvenna_url_is_loopback(loopback "${url}")
    if(NOT loopback)
      set(problem "ORVENNA_PUBLISHER_URL (${url}) is not on this machine, but ORVENNA_UPDATE_PUBLIC_KEYS holds the demo key of the local publisher site, whose secret half ships with the sources: set ORVENNA_UPDATE_PUBLIC_KEYS to the publisher's minisign public keys (the base64 line of each public key file, separated by ';')")
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()
