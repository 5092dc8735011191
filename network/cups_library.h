// libcups, the spooler's client library, loaded by its soname when a cups:
// or ipp:// destination is first used rather than linked: a run on a device, a serial
// port or a network printer then maps none of it, nor the dozens of
// libraries it brings (TLS, Kerberos, Avahi, D-Bus). Its functions are
// resolved once, into a table under their own names, so that a call reads
// as the library's: cups.cupsServer().
#pragma once

#include <cups/cups.h>

#include <optional>
#include <string_view>

namespace qv {

inline constexpr const char* kCupsSoname = "libcups.so.2";

// Every libcups function the program calls.
struct CupsLibrary {
    decltype(&::cupsServer) cupsServer;
    decltype(&::cupsUser) cupsUser;
    decltype(&::cupsEncryption) cupsEncryption;
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
    decltype(&::cupsLastError) cupsLastError;
    decltype(&::cupsLastErrorString) cupsLastErrorString;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest;
    decltype(&::cupsGetOption) cupsGetOption;
    decltype(&::cupsFreeDests) cupsFreeDests;
    decltype(&::cupsDoRequest) cupsDoRequest;
    decltype(&::cupsDoIORequest) cupsDoIORequest;
    decltype(&::httpAddrGetList) httpAddrGetList;
    decltype(&::httpAddrFreeList) httpAddrFreeList;
    decltype(&::httpConnect2) httpConnect2;
    decltype(&::httpReconnect2) httpReconnect2;
    decltype(&::httpClose) httpClose;
    decltype(&::httpSetTimeout) httpSetTimeout;
    decltype(&::httpGetFd) httpGetFd;
    decltype(&::httpIsEncrypted) httpIsEncrypted;
    decltype(&::httpCopyCredentials) httpCopyCredentials;
    decltype(&::httpLoadCredentials) httpLoadCredentials;
    decltype(&::httpCredentialsGetTrust) httpCredentialsGetTrust;
    decltype(&::httpFreeCredentials) httpFreeCredentials;
    decltype(&::httpAssembleURIf) httpAssembleURIf;
    decltype(&::ippPort) ippPort;
    decltype(&::ippNewRequest) ippNewRequest;
    decltype(&::ippAddString) ippAddString;
    decltype(&::ippAddStrings) ippAddStrings;
    decltype(&::ippDelete) ippDelete;
    decltype(&::ippFindAttribute) ippFindAttribute;
    decltype(&::ippFirstAttribute) ippFirstAttribute;
    decltype(&::ippNextAttribute) ippNextAttribute;
    decltype(&::ippGetName) ippGetName;
    decltype(&::ippGetGroupTag) ippGetGroupTag;
    decltype(&::ippGetValueTag) ippGetValueTag;
    decltype(&::ippGetCount) ippGetCount;
    decltype(&::ippGetString) ippGetString;
    decltype(&::ippGetInteger) ippGetInteger;
    decltype(&::ippGetBoolean) ippGetBoolean;
};

// The library, loaded and resolved on the first call and kept for the
// rest of the run. Where it or one of its functions is missing, throws
// OpenFailed "Device unavailable" (no CUPS library), every time.
const CupsLibrary& cups_library();

// Loads the library of that name and resolves every function; nothing when
// it cannot be loaded or lacks one of them (then it is unloaded again).
std::optional<CupsLibrary> load_cups_library(const char* soname);

}  // namespace qv
