# Debian's hardening flags, as dpkg-buildflags gives them with every hardening feature on: fortified
# string and memory functions, the stack protector, format string checks, full RELRO and binding
# at load time. Optimisation and debug information stay the build type's (-O and -g are left out),
# and so do file names in messages (-ffile-prefix-map is left out). Fortified functions need the
# optimiser, so a Debug build takes the link flags only.
option(DIZARUVAD_HARDEN "Build with Debian's hardening flags (from dpkg-buildflags)" ON)
if(DIZARUVAD_HARDEN AND NOT DIZARUVAD_SANITIZE)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags (package dpkg-dev) not found: building without hardening flags")
  else()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*)$")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        foreach(flag IN LISTS flags)
          add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
        endforeach()
      endif()
      set(DIZARUVAD_HARDENING_${kind} "${flags}")
    endforeach()
    message(STATUS "Hardening flags: ${DIZARUVAD_HARDENING_CPPFLAGS} ${DIZARUVAD_HARDENING_CXXFLAGS}; "
                   "link: ${DIZARUVAD_HARDENING_LDFLAGS}")
  endif()
endif()
