# Writes the assembly of a library's stubs (see LazyLibraries.cmake):
#   cmake -DNM=<nm> -DOBJDUMP=<objdump> -DLIBRARY=<file> -DOUTPUT=<file.S> -P GenerateLazyStubs.cmake
#
# One stub for each function the library exports in its default version. A stub
# jumps through its slot; the slot is empty until the first call, which goes to
# the resolver with the stub's number: the resolver opens the library, looks the
# name up, fills the slot and the call goes on with its registers untouched. The
# slots live in .bss and the names in one string with offsets, so the stubs add
# nothing to the loader's work at start-up.

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE _headers RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
if(NOT _headers MATCHES "SONAME +([^\n ]+)")
  message(FATAL_ERROR "${LIBRARY} has no SONAME")
endif()
set(_soname ${CMAKE_MATCH_1})

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${LIBRARY} failed")
endif()
# Functions only (T, and i for those the loader picks per processor): a data symbol
# the program refers to then stays undefined and the link fails, instead of the
# program reading a stub's code as data. Weak functions (W) are left out too: they
# are inline or template code the program compiles itself, and a stub would take
# the place of its own copy. A name with a single @ is an older version, which
# no new link asks for.
string(REGEX MATCHALL "[0-9a-f]+ [Ti] [A-Za-z_][A-Za-z0-9_]*(@@[A-Za-z0-9_.]+)?\n" _lines "${_symbols}")
set(_names)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "^[0-9a-f]+ [Ti] ([A-Za-z_][A-Za-z0-9_]*).*$" "\\1" _name "${_line}")
  string(STRIP "${_name}" _name)
  list(APPEND _names ${_name})
endforeach()
list(REMOVE_DUPLICATES _names)
list(SORT _names)
list(LENGTH _names _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports no functions")
endif()

set(_stubs "")
set(_strings "")
set(_offsets "")
set(_index 0)
set(_offset 0)
foreach(_name IN LISTS _names)
  string(APPEND _stubs
    "    .globl ${_name}\n    .hidden ${_name}\n    .type ${_name}, @function\n    .p2align 4\n${_name}:\n"
    "    movq .Lslots+${_index}*8(%rip), %r11\n    testq %r11, %r11\n    jz 1f\n    jmpq *%r11\n"
    "1:  movl $${_index}, %r11d\n    jmp .Lresolve\n    .size ${_name}, .-${_name}\n")
  string(APPEND _strings "    .asciz \"${_name}\"\n")
  string(APPEND _offsets "    .long ${_offset}\n")
  string(LENGTH "${_name}" _length)
  math(EXPR _offset "${_offset} + ${_length} + 1")
  math(EXPR _index "${_index} + 1")
endforeach()

file(WRITE ${OUTPUT}.tmp "# Generated from ${LIBRARY} (${_soname}), ${_count} functions.
    .text
${_stubs}
# Entered with the stub's number in r11 and the caller's arguments in place: keeps
# every argument register (rax carries the count of vector registers of a call
# with variable arguments), asks the resolver for the function and jumps to it.
    .p2align 4
.Lresolve:
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    pushq %r11
    subq $136, %rsp
    movdqa %xmm0, 0(%rsp)
    movdqa %xmm1, 16(%rsp)
    movdqa %xmm2, 32(%rsp)
    movdqa %xmm3, 48(%rsp)
    movdqa %xmm4, 64(%rsp)
    movdqa %xmm5, 80(%rsp)
    movdqa %xmm6, 96(%rsp)
    movdqa %xmm7, 112(%rsp)
    leaq .Ltable(%rip), %rdi
    movq 136(%rsp), %rsi
    call norvane_lazy_resolve
    movq %rax, 136(%rsp)
    movdqa 0(%rsp), %xmm0
    movdqa 16(%rsp), %xmm1
    movdqa 32(%rsp), %xmm2
    movdqa 48(%rsp), %xmm3
    movdqa 64(%rsp), %xmm4
    movdqa 80(%rsp), %xmm5
    movdqa 96(%rsp), %xmm6
    movdqa 112(%rsp), %xmm7
    addq $136, %rsp
    popq %r11
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    jmpq *%r11

    .section .rodata
.Lsoname:
    .asciz \"${_soname}\"
.Lnames:
${_strings}
    .p2align 2
.Loffsets:
${_offsets}
    .data
    .p2align 3
# The resolver's view of this library (struct NorvaneLazyTable).
.Ltable:
    .quad .Lsoname
    .quad .Lnames
    .quad .Loffsets
    .quad .Lslots
    .quad 0

    .bss
    .p2align 3
.Lslots:
    .zero ${_count}*8

    .section .note.GNU-stack,\"\",@progbits
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
