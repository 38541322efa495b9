// The resolver behind the stubs of libraries opened on first use
// (cmake/LazyLibraries.cmake). A stub whose slot is still empty calls it with its
// library's table and its own number; it opens the library, looks the function up
// and fills the slot, so that later calls jump straight to the library.
//
// A library that cannot be opened, or lacks the function, ends the program with
// the loader's own message, as the loader would have ended it at start-up had the
// library been linked directly: the stub cannot know what its caller would take
// for a failure.

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

struct NorvaneLazyTable
{
    const char* soname;
    const char* names;
    const uint32_t* offsets;
    void** slots;
    void* handle;
};

__attribute__((visibility("hidden"))) void* norvane_lazy_resolve(struct NorvaneLazyTable* table, uint64_t index)
{
    void* handle = __atomic_load_n(&table->handle, __ATOMIC_ACQUIRE);
    if (!handle) {
        // Two threads may both open it; the loader counts the second opening and
        // hands back the same library.
        handle = dlopen(table->soname, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            fprintf(stderr, "error while loading shared libraries: %s\n", reason ? reason : table->soname);
            abort();
        }
        __atomic_store_n(&table->handle, handle, __ATOMIC_RELEASE);
    }
    const char* name = table->names + table->offsets[index];
    void* function = dlsym(handle, name);
    if (!function) {
        fprintf(stderr, "symbol lookup error: %s: undefined symbol: %s\n", table->soname, name);
        abort();
    }
    __atomic_store_n(&table->slots[index], function, __ATOMIC_RELEASE);
    return function;
}
