# Compiler and linker options, each given only to the tools that take it: GCC and Clang (Linux, MinGW),
# MSVC and clang-cl, and the ELF linkers (GNU ld, gold, lld) apart from the PE and Mach-O ones.
include(CheckCXXCompilerFlag)

# Warnings. MSVC's /W4 is about GCC's -Wall -Wextra; /utf-8 because the sources hold Chinese texts in UTF-8
# without a byte-order mark, which MSVC would otherwise read in the system's code page.
if(MSVC)
  add_compile_options(/W4 /utf-8 /permissive-)
else()
  add_compile_options(-Wall -Wextra)
endif()

if(COINNOTE_SANITIZE)
  if(MSVC)
    message(FATAL_ERROR "COINNOTE_SANITIZE needs GCC or Clang (UBSan and LeakSanitizer)")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Version scripts, --exclude-libs, --no-undefined and -z nodelete belong to the ELF linkers. A PE linker
# exports only what is marked dllexport (or listed in a .def file) and never leaves a symbol undefined.
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  set(COINNOTE_ELF_LINKER ON)
else()
  set(COINNOTE_ELF_LINKER OFF)
endif()

# GCC 8 and Clang 10 take -fmacro-prefix-map; older ones and MSVC keep __FILE__ as the compiler was given it.
check_cxx_compiler_flag(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/= COINNOTE_HAS_MACRO_PREFIX_MAP)

# coinnote_source_relative_file(target): __FILE__ in target's sources names the file from the tree's root.
function(coinnote_source_relative_file target)
  if(COINNOTE_HAS_MACRO_PREFIX_MAP)
    target_compile_options(${target} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  endif()
endfunction()

# coinnote_keep_static_symbols_inside(target lib...): the static libraries' symbols, the standard templates
# they instantiate included, stay out of target's dynamic symbol table ("ALL" for every static library).
function(coinnote_keep_static_symbols_inside target)
  if(COINNOTE_ELF_LINKER)
    # Colons, not commas: the compiler driver splits -Wl, arguments at each comma.
    list(JOIN ARGN ":" libs)
    target_link_options(${target} PRIVATE "-Wl,--exclude-libs,${libs}")
  endif()
endfunction()

# coinnote_export_only(target version_script): target's dynamic table holds what the script names and nothing
# else, and every symbol it uses must be resolved when it is linked.
function(coinnote_export_only target script)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  if(COINNOTE_ELF_LINKER)
    target_link_options(${target} PRIVATE "-Wl,--version-script=${script}" -Wl,--no-undefined)
  endif()
endfunction()

# coinnote_never_unmap(target): the loader keeps target's code mapped until the process ends, whatever
# unloads it. PE and Mach-O linkers have no such flag; there the host keeps the module loaded (the development
# host loads it with QLibrary::PreventUnloadHint).
function(coinnote_never_unmap target)
  if(COINNOTE_ELF_LINKER)
    target_link_options(${target} PRIVATE -Wl,-z,nodelete)
  endif()
endfunction()

# A library's own folder in an install RPATH, as the platform's loader spells it.
if(APPLE)
  set(COINNOTE_ORIGIN "@loader_path")
else()
  set(COINNOTE_ORIGIN "$ORIGIN")
endif()
