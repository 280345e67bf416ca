# Applies QD_SANITIZE to every target of the tree (compile and link).
if(QD_SANITIZE)
  list(JOIN QD_SANITIZE "," _qd_sanitizers)
  add_compile_options(-fsanitize=${_qd_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_qd_sanitizers})
  # Line tables are all a sanitizer report needs; full debug information would only slow the build.
  add_compile_options(-g1)
endif()

# The fuzz build instruments all code for coverage, so the fuzzers see inside the library; only the
# fuzz programs themselves link the fuzzer's main.
if(QD_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
