# The brand key a build is made with.

# Warns when a Release build takes the development key record: the private half
# of that key lies in the source tree, so anyone could make brand files the
# program accepts. The records are compared by content, so a copy of the
# development record under another name is caught as well.
function(norvane_warn_of_development_brand_key record development_record build_type)
  if(NOT build_type STREQUAL "Release")
    return()
  endif()
  file(SHA256 ${record} used)
  file(SHA256 ${development_record} development)
  if(used STREQUAL development)
    message(WARNING "This Release build opens brand files made with the development key, "
                    "whose private half is in the source tree. Build with the maker's public "
                    "key record: -DNORVANE_BRAND_KEY=<file>.")
  endif()
endfunction()
