# cmake -P EmbedTrustedRoots.cmake
#   -DLIVE=<pem> -DLIVE_COUNT=<n> -DTEST_PUBLIC=<pem> -DTEST_ROOT=<pem> -DTEST_COUNT=<n> -DOUTPUT=<cpp>
#
# Writes the source that defines CTrustedCerts' two texts: the live set from LIVE, the test set from
# TEST_PUBLIC followed by TEST_ROOT. Fails the build unless every file is PEM certificates only
# (marker lines and Base64 lines of at most 64 characters, each ended by "\n") and each set holds
# the expected number of certificates.

# Appends the certificates of one PEM file to the C++ literal lines in out_var and their number to
# count_var.
function(embed_pem file out_var count_var)
  file(READ "${file}" text)
  if(NOT text MATCHES "\n$")
    message(FATAL_ERROR "${file}: the last line does not end with a newline")
  endif()
  string(REGEX MATCHALL "[^\n]*\n" lines "${text}")
  set(literal "${${out_var}}")
  set(count ${${count_var}})
  set(inside FALSE)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "\n$" "" content "${line}")
    if(content STREQUAL "-----BEGIN CERTIFICATE-----" AND NOT inside)
      set(inside TRUE)
    elseif(content STREQUAL "-----END CERTIFICATE-----" AND inside)
      set(inside FALSE)
      math(EXPR count "${count} + 1")
    elseif(NOT (inside AND content MATCHES "^[A-Za-z0-9+/=]+$"))
      message(FATAL_ERROR "${file}: not a line of a PEM certificate: '${content}'")
    endif()
    string(LENGTH "${content}" length)
    if(length GREATER 64)
      message(FATAL_ERROR "${file}: a line longer than 64 characters: '${content}'")
    endif()
    string(APPEND literal "    \"${content}\\n\"\n")
  endforeach()
  if(inside)
    message(FATAL_ERROR "${file}: a certificate without its end line")
  endif()
  set(${out_var} "${literal}" PARENT_SCOPE)
  set(${count_var} ${count} PARENT_SCOPE)
endfunction()

set(live_literal "")
set(live_count 0)
embed_pem("${LIVE}" live_literal live_count)
if(NOT live_count EQUAL LIVE_COUNT)
  message(FATAL_ERROR "${LIVE}: ${live_count} certificates, ${LIVE_COUNT} expected")
endif()

set(test_literal "")
set(test_count 0)
embed_pem("${TEST_PUBLIC}" test_literal test_count)
embed_pem("${TEST_ROOT}" test_literal test_count)
if(NOT test_count EQUAL TEST_COUNT)
  message(FATAL_ERROR "test set: ${test_count} certificates, ${TEST_COUNT} expected")
endif()

file(WRITE "${OUTPUT}.tmp" "// Made at build time by EmbedTrustedRoots.cmake from the PEM files of the trusted roots.
#include \"sockets/linksec/stream/certs/CTrustedCerts.h\"

namespace linksec::stream::certs {

const char CTrustedCerts::kLiveText[] =
${live_literal};

const char CTrustedCerts::kTestText[] =
${test_literal};

}  // namespace linksec::stream::certs
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
