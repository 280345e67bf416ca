# Links with lld when it is installed: the sanitizer test programs are large, and lld links them in a
# fraction of the time the default linker takes.
find_program(QD_LLD_PROGRAM ld.lld)
if(QD_LLD_PROGRAM)
  add_link_options(-fuse-ld=lld)
endif()
