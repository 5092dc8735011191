// net-snmp's client library, loaded by its soname when a network printer's
// agent is first asked rather than linked: a run on a device, a serial port
// or a queue maps none of it. Only its single-session calls are used, with
// numeric identifiers: it never reads a MIB file or a configuration file.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <optional>
#include <string_view>

namespace qv {

inline constexpr const char* kSnmpSoname = "libsnmp.so.40";
// What the report says where the library is missing.
inline constexpr std::string_view kSnmpMissingAdvice =
    "SNMP needs net-snmp's library (libsnmp.so.40): install Debian's libsnmp40 (sudo apt install libsnmp40)";

// Every net-snmp function the program calls.
struct SnmpLibrary {
    decltype(&::netsnmp_ds_set_boolean) netsnmp_ds_set_boolean;
    decltype(&::netsnmp_udp_ctor) netsnmp_udp_ctor;
    decltype(&::netsnmp_udpipv6_ctor) netsnmp_udpipv6_ctor;
    decltype(&::snmp_sess_init) snmp_sess_init;
    decltype(&::snmp_sess_open) snmp_sess_open;
    decltype(&::snmp_sess_close) snmp_sess_close;
    decltype(&::snmp_sess_transport) snmp_sess_transport;
    decltype(&::snmp_sess_async_send) snmp_sess_async_send;
    decltype(&::snmp_sess_read) snmp_sess_read;
    decltype(&::snmp_pdu_create) snmp_pdu_create;
    decltype(&::snmp_add_null_var) snmp_add_null_var;
    decltype(&::snmp_free_pdu) snmp_free_pdu;
};

// The library, loaded, resolved and set up (no configuration, no persistent
// files, UDP over IPv4 and IPv6 its only transports) on the first call and
// kept for the rest of the run; nothing where it or one of its functions is
// missing.
const SnmpLibrary* snmp_library();

// Loads the library of that name and resolves every function; nothing when
// it cannot be loaded or lacks one of them (then it is unloaded again).
std::optional<SnmpLibrary> load_snmp_library(const char* soname);

}  // namespace qv
