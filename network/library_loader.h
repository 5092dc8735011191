// A client library loaded by its soname at run time rather than linked, its
// functions resolved into a table under their own names: what the spooler's
// library and net-snmp's have in common.
#pragma once

#include <optional>

namespace qv {

// The functions of one opened library, looked up by name.
class LibrarySymbols {
public:
    explicit LibrarySymbols(void* library) : library_(library) {}

    // Resolves one function into its slot; false when the library lacks it.
    template <typename Function>
    bool resolve(Function& slot, const char* name) const
    {
        slot = reinterpret_cast<Function>(address_of(name));
        return slot != nullptr;
    }

private:
    void* address_of(const char* name) const;

    void* library_;
};

// The library of that name, its functions bound now and its names kept to
// itself; null when it cannot be loaded.
void* open_library(const char* soname);
void close_library(void* library);

// Loads the library of that name and fills a table with
// resolve_all(symbols, table), which resolves each of its functions; nothing
// when it cannot be loaded or lacks one of them (then it is unloaded again).
// A whole one stays loaded for the rest of the run: its functions are called
// until the end, and the library keeps state of its own.
template <typename Table, typename ResolveAll>
std::optional<Table> load_library(const char* soname, ResolveAll resolve_all)
{
    void* library = open_library(soname);
    if (!library)
        return std::nullopt;
    Table table{};
    if (!resolve_all(LibrarySymbols{library}, table)) {
        close_library(library);
        return std::nullopt;
    }
    return table;
}

}  // namespace qv
