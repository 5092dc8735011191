#include "network/library_loader.h"

#include <dlfcn.h>

namespace qv {

void* LibrarySymbols::address_of(const char* name) const { return ::dlsym(library_, name); }

void* open_library(const char* soname) { return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void close_library(void* library) { ::dlclose(library); }

}  // namespace qv
