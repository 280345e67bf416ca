# Warnings for the project's own code; third-party headers come in as system includes.
add_library(qd_warnings INTERFACE)
target_compile_options(qd_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror)
