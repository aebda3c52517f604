# Stops the build at an #include whose path climbs with "..": every header is included
# by its path from the project root (engine/..., game/...), so the include roots of
# cmake/fence.cmake decide what a target sees, and a relative climb would walk past them.
#   cmake -DFILES=<list file, one path a line> -DSTAMP=<file written when all is well>
#         -P check_includes.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${FILES} files)
set(found "")
foreach(f IN LISTS files)
  if(NOT EXISTS ${f})
    continue()
  endif()
  file(READ ${f} text)
  set(line 1)
  while(TRUE)
    string(REGEX MATCH "#[ \t]*include[ \t]*[<\"][^>\"\n]*[>\"]" inc "${text}")
    if(NOT inc)
      break()
    endif()
    string(FIND "${text}" "${inc}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks n)
    math(EXPR line "${line} + ${n}")
    string(LENGTH "${inc}" len)
    math(EXPR rest "${at} + ${len}")
    string(SUBSTRING "${text}" ${rest} -1 text)
    string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]([^>\"\n]*)[>\"]$" "\\1" path "${inc}")
    if(path MATCHES "(^|[/\\\\])\\.\\.([/\\\\]|$)")
      string(APPEND found "${f}:${line}: #include of '${path}' climbs out with '..'; "
                          "include it by its path from the project root\n")
    endif()
  endwhile()
endforeach()
if(found)
  file(REMOVE ${STAMP})
  # Unformatted, so each fault stays on one line for editors and the fence tests.
  message("${found}")
  message(FATAL_ERROR "includes climb out with '..' (cmake/fence.cmake: a target sees "
                      "only the headers of the modules it links)")
endif()
file(WRITE ${STAMP} "")
