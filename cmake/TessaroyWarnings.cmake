# One place for the warning flags of every target.
function(tessaroy_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
endfunction()

# The same for targets that include Qt's headers or moc output, which use old-style casts
# we do not control.
function(tessaroy_set_qt_warnings target)
  tessaroy_set_warnings(${target})
  target_compile_options(${target} PRIVATE -Wno-old-style-cast)
endfunction()
