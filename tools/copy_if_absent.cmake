# cmake -DFROM=<file> -DTO=<file> -P copy_if_absent.cmake: copies FROM to TO unless TO already exists.
if(NOT EXISTS "${TO}")
  get_filename_component(dir "${TO}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${FROM}" "${TO}")
endif()
