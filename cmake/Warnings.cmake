# Strict warnings for our own targets only; third-party headers come in as SYSTEM.
function(tw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wnull-dereference
                                           -Wimplicit-fallthrough -Wno-missing-field-initializers)
  # g++ 12 reports std::string copies inlined at -O2 and above as overlapping (GCC bug 105329).
  target_compile_options(${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
  # Under the sanitizers g++ 12 reports libstdc++'s own std::function members inside std::regex as maybe
  # uninitialized (the instrumentation hides their initialisation from the warning's analysis).
  if(TW_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(TW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
