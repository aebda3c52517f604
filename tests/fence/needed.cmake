# None of FILES (executables) needs a window, GL, overlay or audio-device library.
find_program(READELF readelf REQUIRED)
foreach(f IN LISTS FILES)
  execute_process(COMMAND ${READELF} -d ${f} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "NEEDED")
    message(FATAL_ERROR "cannot read the dynamic section of ${f}")
  endif()
  string(REGEX MATCHALL "\\[(libepoxy|libGL|libEGL|libGLX|libOpenGL|libimgui|libSDL2_mixer)[^]]*\\]"
         bad "${out}")
  if(bad)
    message(FATAL_ERROR "${f} is headless but needs ${bad}")
  endif()
endforeach()
