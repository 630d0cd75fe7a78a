# The hardening a Debian package is built with
# (DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags), for every program
# and module of the build: position-independent executables, stack
# protector and stack clash protection, control-flow protection where the
# processor has it, fortified libc calls in the optimized builds, and
# relocations made read-only at load time.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Position-independent code that the compiler still inlines across a file.
add_compile_options(-fno-semantic-interposition)

foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VORPLEX_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()
add_compile_options(-Wformat -Werror=format-security)

# The fortified calls need the optimizer, which a Debug build goes without.
set(VORPLEX_OPTIMIZED_CONFIG
    "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
add_compile_options(
  "$<${VORPLEX_OPTIMIZED_CONFIG}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

add_link_options(LINKER:-z,relro LINKER:-z,now)
