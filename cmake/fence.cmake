# The build is the fence between the layers.
#
# No target sees the whole tree. Each module declares the headers it owns
# (bonecrux_module), and compiles against an include root of its own,
# build/fence/<target>/, holding symbolic links to exactly the headers it may include:
# its own and those of the modules it links publicly, transitively. So a module that
# includes a header of a module it does not link (engine/ including game/, a headless
# target including the window) stops with "No such file or directory".
#
# Headless targets, every module not marked WINDOWED, also get build/fence/headless/
# ahead of the system directories: a stand-in for each SDL, window-system, GL and Dear
# ImGui header that stops the build with an #error, since those headers sit in
# /usr/include where any target could otherwise reach them. A headless module that links
# a WINDOWED one, or SDL, a window or GL library, is a configure error.
#
# Includes name headers by their path from the project root: an #include that climbs
# with ".." (which the compiler would resolve beside the including file, past the include
# roots) stops the build of its target, naming the file and line (check_includes.cmake).
#
# bonecrux_fence() also writes build/fence/headless_executables.txt, the headless
# executables, whose loaded libraries and undefined symbols the fence.headless_binaries
# test checks.
#
# Call bonecrux_module() for every target of ours, then bonecrux_fence() once, after
# the last target is defined (it reads the whole link graph).

set(BONECRUX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Werror)

# SDL, window, GL and developer-overlay libraries a headless target must not link.
set(BONECRUX_WINDOW_LIBRARIES PkgConfig::SDL2 PkgConfig::EPOXY PkgConfig::IMGUI
    PkgConfig::SDL2_MIXER)

# bonecrux_module(<target> [WINDOWED] [HEADERS <glob>...] [EXCLUDE <glob>...]
#                  [PRIVATE_HEADERS <glob>...])
#   HEADERS: globs relative to the current source folder ("*.h"); EXCLUDE: those of
#   them owned by a sibling target in the same folder. PRIVATE_HEADERS: headers only the
#   target's own sources see (its internals). WINDOWED: needs a window, GL, an audio
#   device or the developer overlay; only the windowed build links it.
function(bonecrux_module tgt)
  cmake_parse_arguments(M "WINDOWED" "" "HEADERS;EXCLUDE;PRIVATE_HEADERS" ${ARGN})
  get_target_property(type ${tgt} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${tgt} PRIVATE ${BONECRUX_WARNINGS})
  endif()
  set(files "")
  foreach(pattern IN LISTS M_HEADERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND files ${found})
  endforeach()
  foreach(pattern IN LISTS M_EXCLUDE)
    file(GLOB excluded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    if(excluded)
      list(REMOVE_ITEM files ${excluded})
    endif()
  endforeach()
  set_property(TARGET ${tgt} PROPERTY BONECRUX_HEADERS "${files}")
  set(private "")
  foreach(pattern IN LISTS M_PRIVATE_HEADERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND private ${found})
  endforeach()
  set_property(TARGET ${tgt} PROPERTY BONECRUX_PRIVATE_HEADERS "${private}")
  set_property(TARGET ${tgt} PROPERTY BONECRUX_WINDOWED ${M_WINDOWED})
  set_property(GLOBAL APPEND PROPERTY BONECRUX_MODULES ${tgt})
endfunction()

# The link entries of `tgt` as target names (LINK_ONLY unwrapped when `linkOnly`).
function(_bonecrux_links tgt property linkOnly out)
  get_target_property(entries ${tgt} ${property})
  set(result "")
  foreach(e IN LISTS entries)
    if(e MATCHES "^\\$<LINK_ONLY:(.*)>$")
      if(NOT linkOnly)
        continue()
      endif()
      set(e ${CMAKE_MATCH_1})
    endif()
    if(TARGET ${e})
      list(APPEND result ${e})
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# The headers a consumer of `tgt` sees: its own and its public dependencies', transitively.
function(_bonecrux_exports tgt out)
  get_property(cached GLOBAL PROPERTY _BONECRUX_EXPORTS_${tgt} SET)
  if(cached)
    get_property(result GLOBAL PROPERTY _BONECRUX_EXPORTS_${tgt})
    set(${out} "${result}" PARENT_SCOPE)
    return()
  endif()
  get_target_property(result ${tgt} BONECRUX_HEADERS)
  if(NOT result)
    set(result "")
  endif()
  _bonecrux_links(${tgt} INTERFACE_LINK_LIBRARIES FALSE deps)
  foreach(d IN LISTS deps)
    _bonecrux_exports(${d} more)
    list(APPEND result ${more})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set_property(GLOBAL PROPERTY _BONECRUX_EXPORTS_${tgt} "${result}")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Every target `tgt` links, publicly, privately or link-only, transitively.
function(_bonecrux_link_closure tgt out)
  set(seen "")
  set(todo ${tgt})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      _bonecrux_links(${t} LINK_LIBRARIES TRUE direct)
      list(APPEND todo ${direct})
    endif()
    _bonecrux_links(${t} INTERFACE_LINK_LIBRARIES TRUE iface)
    list(APPEND todo ${iface})
  endwhile()
  list(REMOVE_ITEM seen ${tgt})
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# The stand-ins that stop a headless target at an SDL, window-system, GL or Dear ImGui
# header. All of SDL: any of its headers may pull in the window API (SDL_messagebox.h
# does), and no headless target needs SDL at all.
function(_bonecrux_headless_stops dir)
  set(names "")
  file(GLOB sdl RELATIVE /usr/include/SDL2 /usr/include/SDL2/*.h)
  foreach(h IN LISTS sdl)
    list(APPEND names ${h} SDL2/${h})
  endforeach()
  foreach(sub epoxy GL GLES GLES2 GLES3 EGL KHR imgui X11 xcb vulkan libdrm)
    file(GLOB_RECURSE found RELATIVE /usr/include/${sub} /usr/include/${sub}/*.h)
    foreach(h IN LISTS found)
      list(APPEND names ${sub}/${h})
    endforeach()
  endforeach()
  file(GLOB top RELATIVE /usr/include /usr/include/wayland-*.h /usr/include/gbm.h
       /usr/include/xf86drm*.h)
  list(APPEND names ${top} imgui.h imgui_internal.h imgui_impl_sdl.h imgui_impl_opengl3.h)
  file(REMOVE_RECURSE ${dir})
  foreach(h IN LISTS names)
    file(WRITE ${dir}/${h}
         "#error \"<${h}>: a headless target sees no SDL, window, GL or overlay header \
(cmake/fence.cmake; link a WINDOWED module from a windowed target instead)\"\n")
  endforeach()
endfunction()

# A build step of `tgt` that stops it at an include climbing with "..", over its sources
# and the headers it owns; the default build checks every module that is built by default.
function(_bonecrux_include_check tgt root)
  get_target_property(type ${tgt} TYPE)
  get_target_property(srcdir ${tgt} SOURCE_DIR)
  get_target_property(bindir ${tgt} BINARY_DIR)
  set(files "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(sources ${tgt} SOURCES)
    foreach(src IN LISTS sources)
      if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|inl)$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${src})
        if(EXISTS ${srcdir}/${src})
          set(src ${srcdir}/${src})
        else()
          set(src ${bindir}/${src})
        endif()
      endif()
      list(APPEND files ${src})
    endforeach()
  endif()
  get_target_property(headers ${tgt} BONECRUX_HEADERS)
  get_target_property(private ${tgt} BONECRUX_PRIVATE_HEADERS)
  list(APPEND files ${headers} ${private})
  list(FILTER files EXCLUDE REGEX "-NOTFOUND$")
  if(NOT files)
    return()
  endif()
  list(REMOVE_DUPLICATES files)
  string(REPLACE ";" "\n" listed "${files}")
  # Rewritten only when the list changes, so a configure alone does not rerun the check.
  set(listFile ${root}/includes/${tgt}.files)
  set(before "")
  if(EXISTS ${listFile})
    file(READ ${listFile} before)
  endif()
  if(NOT before STREQUAL "${listed}\n")
    file(WRITE ${listFile} "${listed}\n")
  endif()
  set(stamp ${root}/includes/${tgt}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES=${listFile} -DSTAMP=${stamp}
            -P ${BONECRUX_ROOT}/cmake/check_includes.cmake
    DEPENDS ${files} ${listFile} ${BONECRUX_ROOT}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${tgt}" VERBATIM)
  add_custom_target(${tgt}_include_check DEPENDS ${stamp})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    add_dependencies(${tgt} ${tgt}_include_check)
  endif()
  get_target_property(excluded ${tgt} EXCLUDE_FROM_ALL)
  if(NOT excluded)
    add_dependencies(fence_include_checks ${tgt}_include_check)
  endif()
endfunction()

function(bonecrux_fence)
  set(root ${CMAKE_BINARY_DIR}/fence)
  _bonecrux_headless_stops(${root}/headless)
  add_custom_target(fence_include_checks ALL)
  set(headlessExecutables "")
  get_property(modules GLOBAL PROPERTY BONECRUX_MODULES)
  foreach(tgt IN LISTS modules)
    _bonecrux_include_check(${tgt} ${root})
    get_target_property(type ${tgt} TYPE)
    get_target_property(windowed ${tgt} BONECRUX_WINDOWED)
    _bonecrux_link_closure(${tgt} linked)
    if(NOT windowed)
      foreach(l IN LISTS linked)
        get_target_property(lw ${l} BONECRUX_WINDOWED)
        if(lw OR l IN_LIST BONECRUX_WINDOW_LIBRARIES)
          message(FATAL_ERROR "${tgt} is headless but links ${l}, which needs a window or "
                              "GL; mark ${tgt} WINDOWED or drop the link")
        endif()
      endforeach()
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(excluded ${tgt} EXCLUDE_FROM_ALL)
    if(type STREQUAL "EXECUTABLE" AND NOT windowed AND NOT excluded)
      string(APPEND headlessExecutables "$<TARGET_FILE:${tgt}>\n")
    endif()

    # What this target's own sources see: its headers and its dependencies' exports.
    get_target_property(visible ${tgt} BONECRUX_HEADERS)
    get_target_property(private ${tgt} BONECRUX_PRIVATE_HEADERS)
    if(NOT visible)
      set(visible "")
    endif()
    if(private)
      list(APPEND visible ${private})
    endif()
    _bonecrux_links(${tgt} LINK_LIBRARIES FALSE deps)
    foreach(d IN LISTS deps)
      _bonecrux_exports(${d} more)
      list(APPEND visible ${more})
    endforeach()
    list(REMOVE_DUPLICATES visible)
    set(dir ${root}/${tgt})
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    foreach(h IN LISTS visible)
      file(RELATIVE_PATH rel ${BONECRUX_ROOT} ${h})
      get_filename_component(parent ${dir}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${h} ${dir}/${rel} SYMBOLIC)
    endforeach()
    target_include_directories(${tgt} PRIVATE ${dir})
    if(NOT windowed)
      target_include_directories(${tgt} PRIVATE ${root}/headless)
    endif()
  endforeach()
  file(GENERATE OUTPUT ${root}/headless_executables.txt CONTENT "${headlessExecutables}")
endfunction()
