# Applies QD_SANITIZE to every target of the tree (compile and link).
if(QD_SANITIZE)
  list(JOIN QD_SANITIZE "," _qd_sanitizers)
  add_compile_options(-fsanitize=${_qd_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_qd_sanitizers})
endif()
