#include "network/snmp_library.h"

#include "network/library_loader.h"

namespace qv {

namespace {

bool resolve_every_function(const LibrarySymbols& symbols, SnmpLibrary& snmp)
{
#define QV_RESOLVE(name) symbols.resolve(snmp.name, #name)
    return QV_RESOLVE(netsnmp_ds_set_boolean) && QV_RESOLVE(netsnmp_udp_ctor) && QV_RESOLVE(netsnmp_udpipv6_ctor) &&
           QV_RESOLVE(snmp_sess_init) && QV_RESOLVE(snmp_sess_open) && QV_RESOLVE(snmp_sess_close) &&
           QV_RESOLVE(snmp_sess_transport) && QV_RESOLVE(snmp_sess_async_send) && QV_RESOLVE(snmp_sess_read) &&
           QV_RESOLVE(snmp_pdu_create) && QV_RESOLVE(snmp_add_null_var) && QV_RESOLVE(snmp_free_pdu);
#undef QV_RESOLVE
}

// The library's start-up without init_snmp(), which would read MIB files,
// configuration files and persistent state, and register every transport
// (TCP, Unix sockets, TLS): UDP alone.
void set_up(const SnmpLibrary& snmp)
{
    snmp.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    snmp.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    snmp.netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_session unused;
    snmp.snmp_sess_init(&unused);
    snmp.netsnmp_udp_ctor();
    snmp.netsnmp_udpipv6_ctor();
}

}  // namespace

std::optional<SnmpLibrary> load_snmp_library(const char* soname)
{
    return load_library<SnmpLibrary>(soname, resolve_every_function);
}

const SnmpLibrary* snmp_library()
{
    // Kept loaded once whole: sessions are open until the run ends.
    static const std::optional<SnmpLibrary> loaded = [] {
        std::optional<SnmpLibrary> snmp = load_snmp_library(kSnmpSoname);
        if (snmp)
            set_up(*snmp);
        return snmp;
    }();
    return loaded ? &*loaded : nullptr;
}

}  // namespace qv

#if defined(__SANITIZE_ADDRESS__)
#define QV_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_LEAK_CHECKED 1
#endif
#endif
#ifdef QV_LEAK_CHECKED
// net-snmp keeps each transport's names, registered once, in memory it never
// gives back (not even netsnmp_clear_tdomain_list() frees it): not a leak of
// this program's for LeakSanitizer to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:netsnmp_udp_ctor\nleak:netsnmp_udpipv6_ctor\n";
}
// Without a word about them on the standard error, which under --status
// holds the failure report alone.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
